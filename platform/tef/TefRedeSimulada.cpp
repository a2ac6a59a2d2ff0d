/*
 * Plays a TTefRoteiro as the payment network. Executar takes the next [crt] or [adm] section and
 * visits its steps in order with a Jogada, which turns each step into calls on the dialog and
 * stops at the first step that gives a result. Every NSU handed out, by Pendentes for [start]
 * steps or by an approval, goes through NovoNSU into pendentes_ and stays there until Resolver
 * removes it. recusas_ counts, per NSU, the decisions still to be refused.
 */
#include "platform/tef/TefRedeSimulada.h"

#include <functional>

namespace {

// A field answer outside its length limits is asked again, this many times in all.
constexpr int kTentativasCampo = 3;
// How long the "TAMANHO INVALIDO" message stays shown between two attempts at a field.
constexpr int kMsTamanhoInvalido = 2000;
const QString kTamanhoInvalido = QStringLiteral("TAMANHO INVALIDO");
const QString kDadoInvalido = QStringLiteral("DADO INVALIDO");
const QString kCancelada = QStringLiteral("OPERACAO CANCELADA");

using Passo = std::optional<TTefResultado>;  // a result ends the transaction; nothing goes on

TTefResultado Cancelada(const QString& texto = kCancelada) {
  return TTefResultado{TTefResultado::Tipo::Cancelada, texto, {}};
}

// A limit of 0 or less means no limit. Example: with min 4 and max 6, "123" fails and "1234"
// passes.
bool TamanhoValido(const TTefDefinicaoCampo& campo, const QString& resposta) {
  const auto n = resposta.size();
  return (campo.TamanhoMinimo <= 0 || n >= campo.TamanhoMinimo) &&
         (campo.TamanhoMaximo <= 0 || n <= campo.TamanhoMaximo);
}

// Plays the steps of one section for one transaction.
class Jogada {
 public:
  Jogada(const TTefPedido& pedido, TTefDialogo& dialogo, std::function<QString(const QString&)> novoNSU)
      : pedido_(pedido), dialogo_(dialogo), novoNSU_(std::move(novoNSU)) {}

  Passo operator()(const TefPasso::Mensagem& p) {
    dialogo_.ExibeMensagem(p.texto, p.terminal, p.ms);
    return {};
  }

  Passo operator()(const TefPasso::Menu& p) {
    // Only a cancellation matters; the chosen option does not change what the script plays.
    if (!dialogo_.ExibeMenu(p.titulo, p.opcoes, p.selecionado)) return Cancelada();
    return {};
  }

  // After the first and second wrong lengths a message is shown and the field is asked again;
  // after the third, the transaction is cancelled with "DADO INVALIDO" and no message. An answer
  // the point of sale marks as validated skips the length check. The answer itself is not kept.
  Passo operator()(const TefPasso::Campo& p) {
    for (int tentativa = 1; tentativa <= kTentativasCampo; ++tentativa) {
      bool validado = false;
      const auto resposta = dialogo_.ObtemCampo(p.definicao, validado);
      if (!resposta) return Cancelada();
      if (validado || TamanhoValido(p.definicao, *resposta)) return {};
      if (tentativa < kTentativasCampo)
        dialogo_.ExibeMensagem(kTamanhoInvalido, TTefTerminal::tmTodas, kMsTamanhoInvalido);
    }
    return Cancelada(kDadoInvalido);
  }

  Passo operator()(const TefPasso::PinPad& p) {
    if (!dialogo_.AguardaPinPad(p.operacao)) return Cancelada();
    return {};
  }

  Passo operator()(const TefPasso::Espera& p) {
    if (!dialogo_.Aguarda(p.segundos)) return Cancelada();
    return {};
  }

  Passo operator()(const TefPasso::Via& p) {
    // The lines add up per copy over the section, so only voucher steps before the approval reach
    // the vouchers.
    vias_[p.via].append(p.linha);
    return {};
  }

  // The NSU is the script's or a generated one, and either becomes pending. With no "auth" the
  // authorization is "A" followed by the NSU: NSU 000001 gives A000001. Amount, index and document
  // come from the request, and the acquirer from its PWINFO_AUTHSYST parameter. Each voucher's
  // placeholders are then filled in.
  Passo operator()(const TefPasso::Aprovar& p) {
    TTefResposta r;
    r.NSU = novoNSU_(p.nsu);
    r.CodigoAutorizacao = p.autorizacao.isEmpty() ? QStringLiteral("A") + r.NSU : p.autorizacao;
    r.ValorTotal = pedido_.valor;
    r.IndiceFPG = pedido_.indiceFPG;
    r.DocumentoVinculado = pedido_.documentoVinculado;
    r.Rede = pedido_.parametros.value(PWINFO_AUTHSYST);
    r.ViaCliente = Preenchida(vias_.value(TTefVia::Cliente), r);
    r.ViaEstabelecimento = Preenchida(vias_.value(TTefVia::Estabelecimento), r);
    r.ViaClienteReduzida = Preenchida(vias_.value(TTefVia::ClienteReduzida), r);
    r.TextoEspecialOperador = p.textoOperador;
    r.TextoEspecialCliente = p.textoCliente;
    return TTefResultado{TTefResultado::Tipo::Aprovada, {}, r};
  }

  Passo operator()(const TefPasso::Negar& p) { return TTefResultado{TTefResultado::Tipo::Negada, p.texto, {}}; }

  // The script's error text leaves Executar as a network failure.
  [[noreturn]] Passo operator()(const TefPasso::Erro& p) { throw ETef(p.texto); }

  // Pending steps only describe earlier transactions, which Pendentes reads.
  Passo operator()(const TefPasso::Pendente&) { return {}; }  // [start] only; the script reader keeps it there

 private:
  // The voucher's lines with the transaction's values in place of {AMOUNT}, {NSU}, {AUTH}, {ACQUIRER}.
  static QStringList Preenchida(QStringList linhas, const TTefResposta& r) {
    // Every occurrence in every line is replaced; the amount is written by FormatMoneyBR.
    for (QString& linha : linhas)
      linha.replace("{AMOUNT}", FormatMoneyBR(r.ValorTotal))
          .replace("{NSU}", r.NSU)
          .replace("{AUTH}", r.CodigoAutorizacao)
          .replace("{ACQUIRER}", r.Rede);
    return linhas;
  }

  // Held by reference: a Jogada lives only inside the Executar that made it.
  const TTefPedido& pedido_;
  TTefDialogo& dialogo_;
  std::function<QString(const QString&)> novoNSU_;
  // Each Jogada starts with no vouchers, so the lines of one transaction never reach the next.
  QMap<TTefVia, QStringList> vias_;
};

}  // namespace

TTefRedeSimulada::TTefRedeSimulada(TTefRoteiro roteiro) : roteiro_(std::move(roteiro)) {}

// Each pending step of each [start] section gives one response with only NSU, amount and acquirer
// set, and its NSU is made pending. std::get cannot fail because the reader allows only pending
// steps in [start].
QList<TTefResposta> TTefRedeSimulada::Pendentes() {
  QList<TTefResposta> respostas;
  for (const TTefSecao& secao : roteiro_.Secoes(TTefSecaoTipo::Inicio)) {
    for (const TTefPasso& passo : secao.passos) {
      const auto& p = std::get<TefPasso::Pendente>(passo);
      TTefResposta r;
      r.NSU = NovoNSU(p.nsu);
      r.ValorTotal = p.valor;
      r.Rede = p.rede;
      respostas.append(r);
    }
  }
  return respostas;
}

TTefResultado TTefRedeSimulada::Executar(const TTefPedido& pedido, TTefDialogo& dialogo) {
  const TTefSecao secao = ProximaSecao(pedido.operacao);
  Jogada jogada(pedido, dialogo, [this](const QString& nsu) { return NovoNSU(nsu); });
  for (const TTefPasso& passo : secao.passos) {
    Passo fim = std::visit(jogada, passo);
    if (!fim) continue;
    // Refusal counts are kept only for an approval that asks for them, keyed by the NSU it was
    // given.
    if (const auto* aprovar = std::get_if<TefPasso::Aprovar>(&passo);
        aprovar && (aprovar->confirmacoesRecusadas > 0 || aprovar->desfazimentosRecusados > 0))
      recusas_[fim->resposta.NSU] = Recusas{aprovar->confirmacoesRecusadas, aprovar->desfazimentosRecusados};
    return *fim;
  }
  // The script reader makes every transaction's section end with its result.
  throw ETef(QStringLiteral("Roteiro do TEF simulado \"%1\", linha %2: seção sem resultado")
                 .arg(roteiro_.Nome())
                 .arg(secao.linha));
}

// Example: with refuse-confirm=2, the first two confirmations throw and the transaction stays
// pending; the third removes it. Confirmation and undo counts are separate. recusas_[nsu] adds
// zero counts for an NSU without any, and success removes both entries.
void TTefRedeSimulada::Resolver(const QString& nsu, bool confirmar) {
  if (!pendentes_.contains(nsu)) throw ETef(QStringLiteral("Transação NSU %1 não está pendente na rede.").arg(nsu));
  Recusas& recusas = recusas_[nsu];
  int& aRecusar = confirmar ? recusas.confirmacoes : recusas.desfazimentos;
  if (aRecusar > 0) {
    --aRecusar;
    throw ETef(confirmar ? QStringLiteral("A rede recusou a confirmação da transação NSU %1.").arg(nsu)
                         : QStringLiteral("A rede recusou o desfazimento da transação NSU %1.").arg(nsu));
  }
  pendentes_.remove(nsu);
  recusas_.remove(nsu);
}

// Counts plays per operation. With two [crt] sections, the first CRT plays section 1, the second
// plays section 2, and every later one plays section 2 again.
TTefSecao TTefRedeSimulada::ProximaSecao(TTefOperacao operacao) {
  const bool crt = operacao == TTefOperacao::CRT;
  const QList<TTefSecao> secoes = roteiro_.Secoes(crt ? TTefSecaoTipo::CRT : TTefSecaoTipo::ADM);
  if (secoes.isEmpty())
    throw ETef(QStringLiteral("O roteiro do TEF simulado \"%1\" não tem seção %2")
                   .arg(roteiro_.Nome(), crt ? QStringLiteral("[crt]") : QStringLiteral("[adm]")));
  int& jogadas = jogadas_[operacao];
  return secoes[std::min<qsizetype>(jogadas++, secoes.size() - 1)];
}

// Without a script NSU, numbers the counter zero-padded to 6 digits and skips any that are
// pending: if the script's 000002 is pending, the next one after 000001 is 000003. The counter
// never goes back, so a generated NSU is not given twice, while a script NSU can be reused once
// resolved.
QString TTefRedeSimulada::NovoNSU(const QString& doRoteiro) {
  QString nsu = doRoteiro;
  if (nsu.isEmpty()) {
    do nsu = QStringLiteral("%1").arg(++ultimoNSU_, 6, 10, QLatin1Char('0'));
    while (pendentes_.contains(nsu));
  } else if (pendentes_.contains(nsu)) {
    throw ETef(QStringLiteral("Roteiro do TEF simulado \"%1\": NSU %2 já está pendente").arg(roteiro_.Nome(), nsu));
  }
  pendentes_.insert(nsu);
  return nsu;
}
