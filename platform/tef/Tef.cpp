/*
 * Runs card payments (CRT) and administrative operations (ADM) through a network object built in
 * Inicializar, and settles each approval by confirming or undoing it. Approved CRTs wait in
 * pendentes_ until the sale settles them. Every decision is written to decisoes_ before it is
 * sent, and erased once the network acknowledges it. A restart can therefore replay what was
 * recorded, and only falls back to AvaliarPendente for the rest. Each step is logged to
 * PayGoWeb.Diario, and the point of sale is reached only through the optional On* callbacks. CRT
 * and ADM require a finished Inicializar.
 */
#include "platform/tef/Tef.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "platform/tef/TefDialogoPDV.h"
#include "platform/tef/TefNomes.h"

namespace {

// The text of the result when the dialog's wait ends without the network being called.
const QString kCancelada = QStringLiteral("OPERACAO CANCELADA");

// An empty path creates nothing; mkpath also succeeds when the folder already exists.
void CriarPasta(const QString& pasta) {
  if (!pasta.isEmpty() && !QDir().mkpath(pasta))
    throw ETef(QStringLiteral("Não foi possível criar a pasta \"%1\" do TEF.").arg(pasta));
}

QString Valor(TMoney valor) { return valor.ToDecimalString(2); }

}  // namespace

TTef::TTef() = default;
TTef::~TTef() = default;

// Only gpPayGoWeb is accepted, and the certification must be exactly four digits.
void TTef::Inicializar(TTefGerenciador gp) {
  if (gp != TTefGerenciador::gpPayGoWeb)
    throw ETef(QStringLiteral("Gerenciador de TEF não suportado: %1.").arg(TefNome(gp)));
  static const QRegularExpression kCertificacao(QStringLiteral("^[0-9]{4}$"));
  if (!kCertificacao.match(Identificacao.RegistroCertificacao).hasMatch())
    throw ETef(QStringLiteral("Registro de certificação do TEF inválido: \"%1\" (são 4 dígitos).")
                   .arg(Identificacao.RegistroCertificacao));
  // What the last start left pending is settled on its own network before that goes: a payment
  // never confirmed is undone, a decision the network has not acknowledged is sent again.
  if (rede_) ResolverPendentes(TTefResolucao::Desfazer, QStringLiteral("restart"));
  // The previous network and manager are dropped before anything new is tried, so a failure below
  // leaves the object not started.
  rede_.reset();
  gp_ = TTefGerenciador::gpNenhum;

  CriarPasta(PathBackup);
  CriarPasta(PayGoWeb.DiretorioTrabalho);
  decisoes_.SetPasta(PathBackup);
  PayGoWeb.Diario.SetArquivo(PayGoWeb.ArqLOG);
  PayGoWeb.Diario.Registrar(TTefLinha("INIT")
                                .Com("gp", TefNome(gp))
                                .Com("network", PayGoWeb.Rede)
                                .Com("script", PayGoWeb.RoteiroSimulado)
                                .Com("softwarehouse", Identificacao.SoftwareHouse)
                                .Com("certification", Identificacao.RegistroCertificacao)
                                .Com("application", Identificacao.NomeAplicacao)
                                .Com("version", Identificacao.VersaoAplicacao)
                                .Com("different-copies", PayGoWeb.SuportaViasDiferenciadas)
                                .Com("whole-voucher-balance", PayGoWeb.UtilizaSaldoTotalVoucher)
                                .Com("confirm-pending", PayGoWeb.ConfirmarTransacoesPendentes)
                                .Com("amount-change", PayGoWeb.SuportaReajusteValor)
                                .Com("extended-nsu", PayGoWeb.SuportaNSUEstendido)
                                .Com("library", PayGoWeb.PathDLL)
                                .Com("work", PayGoWeb.DiretorioTrabalho)
                                .Com("backup", PathBackup));
  // Any failure from here drops the new network, is logged and propagates, with gp_ still
  // gpNenhum.
  try {
    rede_ = CriarTefRede(PayGoWeb.Rede, PayGoWeb.RoteiroSimulado, PayGoWeb.PathDLL);
    const QList<TTefResposta> pendentes = rede_->Pendentes();
    const QMap<QString, TTefDecisaoGravada> gravadas = DecisoesGravadas(pendentes);
    for (const TTefResposta& pendente : pendentes) {
      // What was recorded before the stop stands: the decision the customer was told of, or the undo
      // of an approval whose sale never closed.
      const auto gravada = gravadas.constFind(pendente.NSU);
      const bool registrada = gravada != gravadas.cend();
      // A recorded decision wins; only NSUs with nothing recorded are judged now.
      const bool confirmar = registrada ? gravada->Confirmar : AvaliarPendente(pendente);
      PayGoWeb.Diario.Registrar(TTefLinha("PENDING")
                                    .Com("nsu", pendente.NSU)
                                    .Com("amount", Valor(pendente.ValorTotal))
                                    .Com("acquirer", pendente.Rede)
                                    .Com("decision", QString(confirmar ? "confirm" : "undo")));
      Resolver(pendente, confirmar, registrada ? QStringLiteral("recorded") : QStringLiteral("pending"));
      LimparTextos(pendente);
    }
  } catch (const std::exception& e) {
    rede_.reset();
    PayGoWeb.Diario.Registrar(TTefLinha("ERROR").Com("text", ExceptionMessage(e)));
    throw;
  }
  gp_ = gp;
}

// The default comes from ConfirmarTransacoesPendentes. The callback, when set, receives it with a
// message and the transaction, and the status afterwards decides.
bool TTef::AvaliarPendente(const TTefResposta& pendente) {
  auto status =
      PayGoWeb.ConfirmarTransacoesPendentes ? TTefStatusPendente::spConfirmar : TTefStatusPendente::spDesfazer;
  const QString mensagem =
      QStringLiteral("Transação pendente: NSU %1, valor R$ %2").arg(pendente.NSU, FormatMoneyBR(pendente.ValorTotal));
  if (PayGoWeb.OnAvaliarTransacaoPendente) PayGoWeb.OnAvaliarTransacaoPendente(status, mensagem, pendente);
  return status == TTefStatusPendente::spConfirmar;
}

// A record counts only when a pending transaction has its NSU and the same amount in cents. Others
// are stale, logged and erased. Unreadable files are only logged, and for a repeated NSU the last
// record inserted stands.
QMap<QString, TTefDecisaoGravada> TTef::DecisoesGravadas(const QList<TTefResposta>& pendentes) {
  const TTefDecisoes::Leitura leitura = decisoes_.Ler();
  for (const auto& [arquivo, motivo] : leitura.falhas)
    PayGoWeb.Diario.Registrar(TTefLinha("RECORD-ERROR")
                                  .Com("file", arquivo)
                                  .Com("text", QStringLiteral("Decisão gravada ilegível: %1.").arg(motivo)));
  QMap<QString, TTefDecisaoGravada> gravadas;
  for (const TTefDecisaoGravada& d : leitura.decisoes) {
    const bool pendente = std::any_of(pendentes.cbegin(), pendentes.cend(), [&](const TTefResposta& r) {
      return r.NSU == d.NSU && r.ValorTotal.RoundedToCents() == d.Valor;
    });
    if (pendente) {
      gravadas.insert(d.NSU, d);
      continue;
    }
    PayGoWeb.Diario.Registrar(TTefLinha("RECORD-STALE")
                                  .Com("nsu", d.NSU)
                                  .Com("decision", QString(d.Confirmar ? "confirm" : "undo"))
                                  .Com("amount", Valor(d.Valor))
                                  .Com("file", d.Arquivo));
    MudarGravadas(d.NSU, [&] { decisoes_.Apagar(d.NSU); });
  }
  return gravadas;
}

// Turns a failure to change the records into a journal line and returns its message (empty on
// success), so record trouble never interrupts the caller by itself.
QString TTef::MudarGravadas(const QString& nsu, const std::function<void()>& mudar) {
  try {
    mudar();
    return {};
  } catch (const std::exception& e) {
    const QString erro = ExceptionMessage(e);
    PayGoWeb.Diario.Registrar(
        TTefLinha("RECORD-ERROR").Com("nsu", nsu).Com("file", decisoes_.Arquivo(nsu)).Com("text", erro));
    return erro;
  }
}

// Used when recording a confirm failed: the undo recorded at approval is removed so that a restart
// does not undo a confirmed payment.
void TTef::TirarDesfazimentoGravado(const QString& nsu) {
  const QList<TTefDecisaoGravada> gravadas = decisoes_.Ler().decisoes;
  if (std::any_of(gravadas.cbegin(), gravadas.cend(),
                  [&](const TTefDecisaoGravada& d) { return d.NSU == nsu && !d.Confirmar; }))
    MudarGravadas(nsu, [&] { decisoes_.Apagar(nsu); });
}

// The approval's undo is recorded first. If that cannot be written, the transaction is undone at
// once and ETef is raised.
void TTef::GravarAprovada(const TTefResposta& resposta, const std::function<void()>& desfazer) {
  const QString erro = MudarGravadas(resposta.NSU, [&] { decisoes_.Gravar(resposta, false); });
  if (erro.isEmpty()) return;
  // An approval that would not outlive a stop is not kept.
  desfazer();
  throw ETef(
      QStringLiteral("Transação NSU %1 desfeita: não foi possível gravar a sua decisão (%2).").arg(resposta.NSU, erro));
}

void TTef::ExigirInicializado() const {
  if (!Inicializado()) throw ETef(QStringLiteral("O TEF não foi inicializado."));
}

bool TTef::CRT(TMoney valor, const QString& indiceFPG, const QString& documentoVinculado, int moeda) {
  ExigirInicializado();
  if (valor <= TMoney()) throw ETef(QStringLiteral("Valor da transação inválido: %1.").arg(FormatMoneyBR(valor)));
  // An earlier sale's decision that the network has not acknowledged goes first.
  ResolverPendentes(TTefResolucao::Nenhuma, {});
  // Without multiple cards, every approval still waiting is undone before a new one. With them, a
  // limit of 0 means none; with a limit of 2 and two waiting, a third throws.
  if (!MultiplosCartoes) {
    ResolverPendentes(TTefResolucao::Desfazer, QStringLiteral("new-transaction"));
  } else if (NumeroMaximoCartoes > 0 && pendentes_.Itens.size() >= NumeroMaximoCartoes) {
    throw ETef(QStringLiteral("Esta venda já usou o número máximo de cartões (%1).").arg(NumeroMaximoCartoes));
  }

  const TTefPedido pedido{TTefOperacao::CRT,  valor, indiceFPG,
                          documentoVinculado, moeda, PayGoWeb.ParametrosAdicionais};
  TTefLinha linha("CRT");
  linha.Com("amount", Valor(valor))
      .Com("index", indiceFPG)
      .Com("document", documentoVinculado)
      .Com("currency", moeda)
      .Com("ecf-state", InfoECF(TTefInfoECF::ineEstadoECF))
      .Com("subtotal", InfoECF(TTefInfoECF::ineSubTotal))
      .Com("to-pay", InfoECF(TTefInfoECF::ineTotalAPagar))
      .Com("max-change", Valor(TrocoMaximo))
      .Com("discount", SuportaDesconto)
      .Com("cashback", SuportaSaque);
  for (auto it = pedido.parametros.cbegin(); it != pedido.parametros.cend(); ++it)
    linha.Com(QString::number(it.key()), it.value());
  PayGoWeb.Diario.Registrar(linha);

  const TTefResultado resultado = Executar(pedido);
  if (resultado.tipo != TTefResultado::Tipo::Aprovada) return false;
  const TTefResposta& resposta = resultado.resposta;
  // Appended before recording, so the undo run on a failed record finds it by NSU.
  pendentes_.Itens.append(resposta);
  GravarAprovada(resposta, [&] { Desfazer(resposta.NSU, QStringLiteral("record")); });
  if (AutoEfetuarPagamento) {
    // The payment callback must be set and return 1; otherwise the card transaction is undone and
    // the error propagates.
    try {
      ComandarECF("OnComandaECFPagamento", bool(OnComandaECFPagamento),
                  [&](int& retorno) { OnComandaECFPagamento(indiceFPG, valor, retorno); });
    } catch (...) {
      Desfazer(resposta.NSU, QStringLiteral("payment"));
      throw;
    }
  }
  if (!resposta.TextoEspecialOperador.isEmpty())
    ExibeMsg(TTefOperacaoMensagem::opmExibirMsgOperador, resposta.TextoEspecialOperador);
  if (!resposta.TextoEspecialCliente.isEmpty())
    ExibeMsg(TTefOperacaoMensagem::opmExibirMsgCliente, resposta.TextoEspecialCliente);
  return true;
}

// gpNenhum stands for whichever manager is active.
bool TTef::ADM(TTefGerenciador gp) {
  ExigirInicializado();
  if (gp != TTefGerenciador::gpNenhum && gp != gp_)
    throw ETef(QStringLiteral("O gerenciador de TEF %1 não está ativo.").arg(TefNome(gp)));
  PayGoWeb.Diario.Registrar(TTefLinha("ADM").Com("ecf-state", InfoECF(TTefInfoECF::ineEstadoECF)));
  TTefPedido pedido;
  pedido.operacao = TTefOperacao::ADM;
  const TTefResultado resultado = Executar(pedido);
  if (resultado.tipo != TTefResultado::Tipo::Aprovada) return false;
  // An ADM approval never enters pendentes_, so a failed record undoes it through Resolver
  // directly.
  GravarAprovada(resultado.resposta, [&] { Resolver(resultado.resposta, false, QStringLiteral("record")); });
  ImprimirRelatorio(resultado.resposta);
  return true;
}

// Mouse and keyboard stay blocked during the network call and are unblocked on every exit.
// Standard exceptions are logged before they propagate; others propagate unlogged.
TTefResultado TTef::Executar(const TTefPedido& pedido) {
  TTefDialogoPDV dialogo(*this);
  auto desbloquear = [this] {
    if (bloqueado_) BloquearMouseTeclado(false);
  };
  TTefResultado resultado;
  BloquearMouseTeclado(true);
  try {
    if (dialogo.AguardaResposta(EsperaSTS))
      resultado = rede_->Executar(pedido, dialogo);
    else
      resultado = TTefResultado{TTefResultado::Tipo::Cancelada, kCancelada, {}};
  } catch (const std::exception& e) {
    desbloquear();
    PayGoWeb.Diario.Registrar(TTefLinha("ERROR").Com("text", ExceptionMessage(e)));
    throw;
  } catch (...) {
    desbloquear();
    throw;
  }
  desbloquear();

  const TTefResposta& r = resultado.resposta;
  switch (resultado.tipo) {
    case TTefResultado::Tipo::Aprovada:
      PayGoWeb.Diario.Registrar(TTefLinha("APPROVED")
                                    .Com("nsu", r.NSU)
                                    .Com("auth", r.CodigoAutorizacao)
                                    .Com("amount", Valor(r.ValorTotal))
                                    .Com("acquirer", r.Rede));
      return resultado;
    case TTefResultado::Tipo::Negada:
      PayGoWeb.Diario.Registrar(TTefLinha("DECLINED").Com("text", resultado.texto));
      break;
    case TTefResultado::Tipo::Cancelada:
      PayGoWeb.Diario.Registrar(TTefLinha("CANCELLED").Com("text", resultado.texto));
      break;
  }
  // Only declined or cancelled results reach here; their text is shown for acknowledgement.
  if (!resultado.texto.isEmpty()) ExibeMsg(TTefOperacaoMensagem::opmOK, resultado.texto);
  return resultado;
}

// Nothing happens when no approval waits. The coupon closes only after a confirm, and only with
// AutoFinalizarCupom set.
void TTef::ConfirmarTransacoesPendentes(bool confirmar) {
  if (pendentes_.Itens.isEmpty()) return;
  ResolverPendentes(confirmar ? TTefResolucao::Confirmar : TTefResolucao::Desfazer, {});
  if (confirmar && AutoFinalizarCupom) ComandarECF(TTefOperacaoECF::opeFechaCupom);
}

// i advances only when nothing was removed: a settled item leaves the list, so the next one slides
// into i. A failed one stays and is skipped. Every item is tried, and the first error is raised at
// the end.
void TTef::ResolverPendentes(TTefResolucao decisao, const QString& motivo) {
  QString falha;
  for (qsizetype i = 0; i < pendentes_.Itens.size();) {
    if (decisao == TTefResolucao::Nenhuma && pendentes_.Itens[i].Resolucao == TTefResolucao::Nenhuma) {
      ++i;
      continue;
    }
    const QString nsu = pendentes_.Itens[i].NSU;
    try {
      ResolverPendente(i, decisao, motivo);
    } catch (const std::exception& e) {
      if (falha.isEmpty()) falha = ExceptionMessage(e);
      // Still there when the network did not acknowledge it.
      if (i < pendentes_.Itens.size() && pendentes_.Itens[i].NSU == nsu) ++i;
    }
  }
  if (!falha.isEmpty()) throw ETef(falha);
}

// An item already decided keeps its decision and is resent as "retry", whatever decisao asks. For
// example, an unacknowledged confirm is still sent as a confirm when Desfazer is requested.
void TTef::ResolverPendente(qsizetype i, TTefResolucao decisao, const QString& motivo) {
  TTefResposta& resposta = pendentes_.Itens[i];
  const bool reenvio = resposta.Resolucao != TTefResolucao::Nenhuma;
  if (!reenvio) resposta.Resolucao = decisao;
  // Resolver throws when the network does not acknowledge, which leaves the item in place with its
  // Resolucao already set.
  Resolver(resposta, resposta.Resolucao == TTefResolucao::Confirmar, reenvio ? QStringLiteral("retry") : motivo);
  // Acknowledged: it leaves the list before the point of sale hears of it.
  LimparTextos(pendentes_.Itens.takeAt(i));
}

// The record is overwritten with the decision before sending. A failed confirm record removes the
// approval's undo instead. The record is erased only after acknowledgement, so an unacknowledged
// decision survives a restart.
void TTef::Resolver(const TTefResposta& resposta, bool confirmar, const QString& motivo) {
  const QString decisao = confirmar ? QStringLiteral("confirm") : QStringLiteral("undo");
  // Recorded before it is sent, over the undo recorded at approval: a stop before the network
  // acknowledges it does not lose it.
  const QString erro = MudarGravadas(resposta.NSU, [&] { decisoes_.Gravar(resposta, confirmar); });
  if (!erro.isEmpty() && confirmar) TirarDesfazimentoGravado(resposta.NSU);
  try {
    rede_->Resolver(resposta.NSU, confirmar);
  } catch (const std::exception& e) {
    PayGoWeb.Diario.Registrar(
        TTefLinha("UNACKNOWLEDGED").Com("nsu", resposta.NSU).Com("decision", decisao).Com("text", ExceptionMessage(e)));
    throw;
  }
  TTefLinha linha(confirmar ? "CONFIRM" : "UNDO");
  linha.Com("nsu", resposta.NSU);
  if (!motivo.isEmpty()) linha.Com("reason", motivo);
  PayGoWeb.Diario.Registrar(linha);
  MudarGravadas(resposta.NSU, [&] { decisoes_.Apagar(resposta.NSU); });
}

// Clears only the messages the response had displayed.
void TTef::LimparTextos(const TTefResposta& resposta) {
  if (!resposta.TextoEspecialOperador.isEmpty()) ExibeMsg(TTefOperacaoMensagem::opmRemoverMsgOperador, {});
  if (!resposta.TextoEspecialCliente.isEmpty()) ExibeMsg(TTefOperacaoMensagem::opmRemoverMsgCliente, {});
}

// An NSU that is not waiting is left alone.
void TTef::Desfazer(const QString& nsu, const QString& motivo) {
  for (qsizetype i = 0; i < pendentes_.Itens.size(); ++i) {
    if (pendentes_.Itens[i].NSU != nsu) continue;
    ResolverPendente(i, TTefResolucao::Desfazer, motivo);
    return;
  }
}

// bloqueado_ tracks the last state requested, so Executar unblocks only when still blocked.
void TTef::BloquearMouseTeclado(bool bloquear) {
  bloqueado_ = bloquear;
  if (OnBloqueiaMouseTeclado) OnBloqueiaMouseTeclado(bloquear);
}

// mrNone when no callback is set.
int TTef::ExibeMsg(TTefOperacaoMensagem operacao, const QString& mensagem) {
  int resultado = TefModal::mrNone;
  if (OnExibeMsg) OnExibeMsg(operacao, mensagem, resultado);
  return resultado;
}

QString TTef::InfoECF(TTefInfoECF operacao) {
  QString resposta;
  if (OnInfoECF) OnInfoECF(operacao, resposta);
  return resposta;
}

// The callback must be assigned and must report 1 through its argument; anything else raises ETef
// naming the event.
void TTef::ComandarECF(const char* evento, bool atribuido, const std::function<void(int&)>& chamar) {
  const QString nome = QString::fromLatin1(evento);
  if (!atribuido) throw ETef(QStringLiteral("O ponto de venda não atende %1.").arg(nome));
  int retorno = 0;
  chamar(retorno);
  if (retorno != 1) throw ETef(QStringLiteral("%1 respondeu %2; esperado 1.").arg(nome).arg(retorno));
}

void TTef::ComandarECF(TTefOperacaoECF operacao) {
  ComandarECF("OnComandaECF", bool(OnComandaECF), [&](int& retorno) { OnComandaECF(operacao, retorno); });
}
