// The payment choices and their completion: the card dialogue or the cash taken, the exit recorded
// with its payment, the card confirmed, the change, the receipt, and the way back when a payment
// cannot complete.

#include <QPushButton>
#include <QTimer>
#include <exception>

#include "domain/NV31FinMovto.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/BRX_App.h"
#include "framework/ZVRParametroLocal.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/PausaTela.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRMain.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "platform/Exception.h"
#include "platform/tef/Tef.h"

using namespace std::chrono_literals;
using namespace estado_kiosk;

namespace {

// Payment forms of FIN_FORMA_PGTO: PIX is booked as debit.
const QString kFormaDinheiro = QStringLiteral("1");
const QString kFormaDebito = QStringLiteral("3");
const QString kFormaCredito = QStringLiteral("4");
// The network's card types (PWINFO_CARDTYPE) and financing type (PWINFO_FINTYPE: paid at once).
const QString kCartaoCredito = QStringLiteral("01");
const QString kCartaoDebito = QStringLiteral("02");
const QString kAVista = QStringLiteral("01");
const QString kIndicePagamento = QStringLiteral("01");

constexpr auto kPausaMensagem = 1500ms;
// A failure stays on screen long enough to be read.
constexpr auto kPausaFalha = 4000ms;
constexpr int kTempoPerguntaRecibo = 10000;

const QString kFalhaRegistroCartao =
    QStringLiteral("NÃO FOI POSSÍVEL REGISTRAR A SAÍDA.\rO PAGAMENTO COM CARTÃO FOI CANCELADO.");
const QString kFalhaRegistroDinheiro =
    QStringLiteral("NÃO FOI POSSÍVEL REGISTRAR A SAÍDA.\rRETIRE O DINHEIRO DEVOLVIDO.");
const QString kFalhaConfirmacao =
    QStringLiteral("PAGAMENTO REGISTRADO, MAS NÃO CONFIRMADO COM A REDE.\rPROCURE O ATENDIMENTO.");
const QString kFalhaTroco = QStringLiteral("NÃO FOI POSSÍVEL LIBERAR O TROCO.\rPROCURE O ATENDIMENTO.");
const QString kFalhaRecibo = QStringLiteral("NÃO FOI POSSÍVEL IMPRIMIR O RECIBO.");

/// A payback whose payout commands could not all be written: what was not paid, of what was owed.
QString DevolucaoNaoPaga(const TCashFlowOcorrencia& devolucao) {
  return QStringLiteral("Devolução não paga: %1 de %2\r")
             .arg(FormatMoneyBR(devolucao.valor - devolucao.pago), FormatMoneyBR(devolucao.valor)) +
         devolucao.falha;
}

/// The system log's words for what the cash acceptor gave back or kept on its own.
QString TextoOcorrencia(const TCashFlowOcorrencia& o) {
  const QString valor = FormatMoneyBR(o.valor);
  switch (o.tipo) {
    case TCashFlowOcorrencia::Tipo::NoTroco:
      return QStringLiteral("Dinheiro recebido após o valor atingido, incluído no troco: %1").arg(valor);
    case TCashFlowOcorrencia::Tipo::NotaDevolvida:
      return QStringLiteral("Nota recebida após o valor atingido, devolvida: %1").arg(valor);
    case TCashFlowOcorrencia::Tipo::MoedasDevolvidas:
      if (!o.falha.isEmpty()) return DevolucaoNaoPaga(o);
      return QStringLiteral("Dinheiro recebido com o pagamento encerrado, devolvido em moedas: %1 de %2")
          .arg(FormatMoneyBR(o.pago), valor);
    case TCashFlowOcorrencia::Tipo::NotaNaoConfirmada:
      return QStringLiteral("Nota enviada ao empilhador sem confirmação do noteiro, não recebida: %1").arg(valor);
    case TCashFlowOcorrencia::Tipo::NotaNaoSolicitada:
      return QStringLiteral("Nota informada como empilhada sem comando de empilhar, não recebida nem devolvida: %1")
          .arg(valor);
  }
  return valor;
}

TMoney ValorDevido(const TZVRAcesso& acesso) { return TMoney::FromDouble(acesso.GetValorTotal()); }

}  // namespace

// ---- Choices ----

void TZVR_Main::PagarCartaoDebito() {
  EscolherPagamento(
      [this] { PagarCartao(App()->ParametroLocal->GetAdquirenteCartaoDebito(), kCartaoDebito, kFormaDebito); });
}

void TZVR_Main::PagarCartaoCredito() {
  EscolherPagamento(
      [this] { PagarCartao(App()->ParametroLocal->GetAdquirenteCartaoCredito(), kCartaoCredito, kFormaCredito); });
}

void TZVR_Main::PagarPIX() {
  EscolherPagamento([this] { PagarCartao(App()->ParametroLocal->GetAdquirentePix(), kCartaoDebito, kFormaDebito); });
}

void TZVR_Main::PagarCartao(const QString& adquirente, const QString& tipoCartao, const QString& formaID) {
  pnlRodape->hide();
  if (TEF == nullptr) throw Exception("Este terminal não aceita cartões (USATEF desligado).");
  TTefParametros& parametros = TEF->PayGoWeb.ParametrosAdicionais;
  parametros.clear();
  parametros[PWINFO_AUTHSYST] = adquirente;
  parametros[PWINFO_CARDTYPE] = tipoCartao;
  parametros[PWINFO_FINTYPE] = kAVista;
  AdicionarPagamento(formaID);
  PagamentoCartao = true;
  FinalizarPagamento();
}

void TZVR_Main::PagarDinheiro() {
  EscolherPagamento([this] {
    if (CashFlow == nullptr) throw Exception("Este terminal não tem o recebedor de dinheiro (USACASHFLOW desligado).");
    tmInoperante->stop();
    pnlBotoesFormaPGTO->hide();
    AdicionarPagamento(kFormaDinheiro);
    PagamentoDinheiro = true;
    ExibirMensagem(" VALOR PAGO: 0,00");
    const TMoney devido = ValorDevido(*Acesso);
    // No money can complete a payment of nothing: it completes now, with none taken.
    if (devido <= TMoney()) {
      FinalizarPagamento();
      return;
    }
    CashFlow->SetValorAPagar(devido);
    CashFlow->SetReferencia(NumeroTicket);
    ReceberDinheiro = true;
    CashFlow->IniciarRecebimento();
  });
}

void TZVR_Main::PagarDinheiroTeste() {
  EscolherPagamento([this] {
    tmInoperante->stop();
    pnlBotoesFormaPGTO->hide();
    AdicionarPagamento(kFormaDinheiro);
    PagamentoDinheiro = true;
    FinalizarPagamento();
  });
}

void TZVR_Main::EscolherPagamento(const std::function<void()>& escolher) {
  if (Estado != kFormaPagamento || Acesso == nullptr) return;
  ReceberDinheiro = false;
  try {
    escolher();
  } catch (const std::exception& e) {
    FalharPagamento(ExceptionMessage(e));
  }
}

void TZVR_Main::AdicionarPagamento(const QString& formaID) {
  auto pagamento = std::make_unique<TZVRFinMovtoBaixa>();
  pagamento->FormaPgto = TZVRFinFormaPGTO::Carregar(formaID);
  // Found out now, before any money is taken, rather than when the exit is recorded.
  if (pagamento->FormaPgto == nullptr)
    throw Exception(QStringLiteral("Forma de pagamento %1 não cadastrada (FIN_FORMA_PGTO).").arg(formaID));
  pagamento->VL_BAIXA = Acesso->GetValorTotal();
  Pagamentos.clear();
  Pagamentos.push_back(std::move(pagamento));
}

// ---- Completion ----

void TZVR_Main::FinalizarPagamento() {
  // A payment-complete event that comes after the operation ended finds nothing to pay.
  if (Estado != kFormaPagamento || Pagamentos.empty() || Acesso == nullptr) return;
  try {
    if (CashFlow != nullptr) CashFlow->PararRecebimento();
    tmInoperante->stop();
    if (!AutorizarPagamento()) {
      Estado = kPagamentoRecusado;
      CancelarPagamento();
      return;
    }
    Estado = kOperacaoFinalizada;
    ExibirEncerramento();
    // The exit is recorded before the card transaction is confirmed: an exit that cannot be recorded
    // is not paid for.
    ExibirMensagem("GRAVANDO LIBERAÇÃO");
    std::vector<TZVRFinMovtoBaixa*> pagamentos;
    for (const auto& p : Pagamentos) pagamentos.push_back(p.get());
    QString erro;
    if (!TZVRFuncoesCaixa::RegistrarSaidaPagamento(*Acesso, pagamentos, &erro)) {
      Estado = kPagamentoRecusado;
      const QString naoDevolvido = DevolverPagamento();
      if (naoDevolvido.isEmpty()) {
        ExibirFalha(PagamentoCartao ? kFalhaRegistroCartao : kFalhaRegistroDinheiro, erro);
      } else {
        ExibirFalha(kFalhaTroco, naoDevolvido + "\r" + erro);
      }
      ReiniciarOperacao();
      return;
    }
    SaidaRegistrada = true;
  } catch (const std::exception& e) {
    FalharPagamento(ExceptionMessage(e));
    return;
  }
  ConcluirSaida();
}

bool TZVR_Main::AutorizarPagamento() {
  bool aprovado = false;
  if (PagamentoCartao) {
    aprovado = TEF->CRT(ValorDevido(*Acesso), kIndicePagamento, QString(), 0);
  } else if (PagamentoDinheiro) {
    aprovado = true;
  }
  AtualizarTela();
  // The voucher comes over now, to go into the receipt; the transaction stays pending until the
  // exit is recorded.
  if (aprovado && PagamentoCartao) TEF->ImprimirTransacoesPendentes();
  return aprovado;
}

void TZVR_Main::ConcluirSaida() {
  if (PagamentoCartao) TentarAposRegistro(kFalhaConfirmacao, [this] { TEF->ConfirmarTransacoesPendentes(true); });
  ExibirMensagem("AGUARDE A IMPRESSESSAO DO RECIBO");
  TMoney troco;
  if (CashFlow != nullptr) {
    TentarAposRegistro(kFalhaTroco, [this, &troco] {
      troco = PagarTroco();
      CashFlow->PararRecebimento();
    });
  }
  ExibirMensagem("FINALIZANDO OPERAÇÃO");
  TentarAposRegistro(kFalhaRecibo, [this, &troco] {
    if (!PerguntarImprimirRecibo()) return;
    ExibirMensagem("IMPRMINDO RECIBO");
    TZVRFuncoesCaixa::ImprimirRecibo(*Acesso, ComprovanteTEF, false, troco);
  });
  ExibirMensagem("OPERAÇÃO FINALIZADA");
  PausarTela(kPausaMensagem);
  ReiniciarOperacao();
}

TMoney TZVR_Main::PagarTroco() {
  // Only money taken for this operation has change; the totals of an earlier one stay in the driver.
  if (!ReceberDinheiro) return TMoney();
  // Money reported from now on is paid back at once, not added to this change.
  const TMoney troco = CashFlow->TomarTroco(MenorValor);
  if (troco <= TMoney()) return TMoney();
  const TMoney liberadoAntes = CashFlow->ValorLiberado();
  qint64 moedas = 0;
  try {
    moedas = LiberarTroco(troco);
  } catch (const std::exception& e) {
    // Paid is what went out: the coins of the payout commands written before the failure.
    const TMoney pago = CashFlow->ValorLiberado() - liberadoAntes;
    ExibirFalha(kFalhaTroco,
                QStringLiteral("Troco não pago: %1 de %2\r").arg(FormatMoneyBR(troco - pago), FormatMoneyBR(troco)) +
                    ExceptionMessage(e));
    return pago;
  }
  ExibirMensagem("RETIRE SEU TROCO");
  PausarTela(kPausaMensagem);
  return MenorValor * moedas;
}

qint64 TZVR_Main::LiberarTroco(TMoney valor) { return CashFlow->LiberarValorEmMoedas(valor, MenorValor); }

bool TZVR_Main::PerguntarImprimirRecibo() {
  if (!App()->ParametroLocal->GetPerguntaImprimirRecibo()) return true;
  auto pergunta = CriarForm<TZVRGUIExibirMensagem>(this);
  pergunta->SetMensagem("DESEJA IMPRIMIR O RECIBO DE PAGAMENTO?");
  pergunta->ExibirCancelar = true;
  pergunta->CancelarAoExpirar = true;
  pergunta->TempoEspera = kTempoPerguntaRecibo;
  pergunta->CaptionOK = "SIM";
  pergunta->CaptionCancelar = "NÃO";
  return pergunta->ShowModal() == mrOk;
}

void TZVR_Main::TentarAposRegistro(const QString& texto, const std::function<void()>& passo) {
  try {
    passo();
  } catch (const std::exception& e) {
    ExibirFalha(texto, ExceptionMessage(e));
  }
}

// ---- Failures and cancellation ----

void TZVR_Main::FalharPagamento(const QString& mensagem) {
  Estado = kPagamentoRecusado;
  ExibirFalha(mensagem, QString());
  CancelarPagamento();
}

void TZVR_Main::ExibirFalha(const QString& texto, const QString& detalhe) {
  GravarLogPagamento(NumeroTicket, texto + (detalhe.isEmpty() ? "" : "\r" + detalhe));
  ExibirMensagem(texto);
  PausarTela(kPausaFalha);
}

void TZVR_Main::GravarLogPagamento(const QString& ticket, const QString& texto) {
  App()->GravarLog("Pagamento do ticket " + ticket + "\r" + texto);
}

void TZVR_Main::CancelarPagamento() {
  try {
    tmInoperante->stop();
    const QString naoDevolvido = DevolverPagamento();
    if (!naoDevolvido.isEmpty()) ExibirFalha(kFalhaTroco, naoDevolvido);
    ReiniciarOperacao();
  } catch (const std::exception& e) {
    ExibirErroGrave(ExceptionMessage(e));
  }
}

QString TZVR_Main::DevolverPagamento() {
  // A recorded exit keeps its money, whatever fails after it.
  if (SaidaRegistrada) return QString();
  // Each part on its own: a card that cannot be undone does not keep the cash from going back.
  const auto devolver = [](const char* parte, const std::function<void()>& acao) {
    try {
      acao();
    } catch (const std::exception& e) {
      App()->GravarLog(QStringLiteral("DevolverPagamento (%1)\r").arg(parte) + ExceptionMessage(e));
    }
  };
  // Only this operation's card: one left pending by an earlier, recorded exit is not undone here.
  if (PagamentoCartao && TEF != nullptr && !TEF->RespostasPendentes().Itens.isEmpty())
    devolver("cartão", [this] { TEF->ConfirmarTransacoesPendentes(false); });
  QString naoDevolvido;
  if (PagamentoDinheiro && ReceberDinheiro && CashFlow != nullptr) {
    ReceberDinheiro = false;
    // The note in escrow goes back as it came; what was taken, in coins.
    devolver("dinheiro", [this, &naoDevolvido] {
      const TCashFlowOcorrencia devolucao = CashFlow->CancelarRecebimento(MenorValor);
      if (!devolucao.falha.isEmpty()) naoDevolvido = DevolucaoNaoPaga(devolucao);
    });
  }
  return naoDevolvido;
}

void TZVR_Main::CashFlowOcorrencia(const TCashFlowOcorrencia& ocorrencia) {
  const QString texto = TextoOcorrencia(ocorrencia);
  // This payment's own session, not an earlier one of the same ticket or of another.
  const bool nestePagamento = ReceberDinheiro && Estado == kFormaPagamento && ocorrencia.sessao == CashFlow->Sessao();
  // A note not seen stacked pays nothing: the payment is given up and what it took goes back.
  if (ocorrencia.tipo == TCashFlowOcorrencia::Tipo::NotaNaoConfirmada && nestePagamento) {
    ExibirFalha(kFalhaTroco, texto);
    CancelarPagamento();
    return;
  }
  // Before any payment (a stacked report right after the start-up) there is no ticket to name.
  if (ocorrencia.referencia.isEmpty()) {
    App()->GravarLog(QStringLiteral("Cash Flow: ") + texto);
    return;
  }
  GravarLogPagamento(ocorrencia.referencia, texto);
}

void TZVR_Main::CashFlowValorRecebido(const TCashFlowValor&) {
  if (!ReceberDinheiro) return;
  ExibirMensagem("VALOR PAGO: " + FormatMoneyBR(CashFlow->ValorRecebido() + CashFlow->ValorEscrow()));
}
