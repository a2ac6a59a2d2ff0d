// The main form's side of the card-payment component: its settings, its start, the handlers through
// which the component and its network talk to the driver, and the administrative functions.

#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <exception>

#include "domain/ZVRAcesso.h"
#include "framework/BRX_App.h"
#include "framework/ZVRParametroLocal.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/PausaTela.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRGUITEFMenu.h"
#include "kiosk/ZVRGUITEFObtemCampos.h"
#include "kiosk/ZVRMain.h"
#include "platform/Exception.h"
#include "platform/TextoMascara.h"
#include "platform/printer/PosPrinter.h"
#include "platform/tef/Tef.h"

using namespace std::chrono_literals;
using namespace estado_kiosk;

namespace {

// The application's name and version, sent in ConfigurarTEF as the component's identification,
// together with the software house and certification registration read from the local parameters.
constexpr const char* kNomeAplicacao = "ZelvorRuroDar";
constexpr const char* kVersaoAplicacao = "1.3.7.4";
constexpr int kEsperaSTS = 7;
// A message the network wants acknowledged stays up this long.
constexpr int kMensagemOK = 5000;
// DestacarVia counts down for this long and repaints its message every kPassoDestaque, which makes
// about fifteen repaints for one copy.
constexpr auto kDestaqueVia = 3000ms;
constexpr auto kPassoDestaque = 200ms;
// Blank lines fed after an administrative report, before the paper is cut.
constexpr int kLinhasAposRelatorio = 3;
// Written back as the result of every fiscal-printer command and every voucher print, so the
// component always sees them as done.
constexpr int kFeito = 1;
// A menu whose first option starts with this text is shown as numbered: "1 - DÉBITO" matches,
// "DÉBITO" does not.
const QString kNumerado = QStringLiteral("1 - ");

/// The screen shows what the component asked for and keeps painting; touches wait.
void ProcessarMensagens() { AtualizarTela(); }

}  // namespace

// Builds the component, routes each callback it raises to this form's handlers, points it at the
// data, log and library folders, and then starts it.
void TZVR_Main::CriarTEF() {
  TBRX_App& app = *App();
  TEF = std::make_unique<TTef>();
  TTef& tef = *TEF;
  // One card per payment and no automatic coupon closing; ConfigurarTEF, run by InicializarTEF,
  // sets both again.
  tef.NumeroMaximoCartoes = 1;
  tef.AutoFinalizarCupom = false;
  tef.EsperaSTS = kEsperaSTS;
  tef.OnExibeMsg = [this](TTefOperacaoMensagem op, const QString& msg, int& resultado) {
    TEFExibeMsg(op, msg, resultado);
  };
  tef.OnInfoECF = [this](TTefInfoECF op, QString& resposta) { TEFInfoECF(op, resposta); };
  tef.OnAguardaResp = [this](const QString& arquivo, int segundos, bool& interromper) {
    TEFAguardaResp(arquivo, segundos, interromper);
  };
  tef.OnBloqueiaMouseTeclado = [this](bool bloquear) { TEFBloqueiaMouseTeclado(bloquear); };
  // The kiosk is no fiscal printer: every command it is given is done.
  tef.OnComandaECF = [](TTefOperacaoECF, int& retorno) { retorno = kFeito; };
  tef.OnComandaECFAbreVinculado = [](const QString&, const QString&, TMoney, int& retorno) { retorno = kFeito; };
  tef.OnComandaECFPagamento = [](const QString&, TMoney, int& retorno) { retorno = kFeito; };
  // Vouchers and reports arrive here as lines of text: TEFComandaECFImprimeVia prints an
  // administrative report and keeps a payment voucher for the receipt.
  tef.OnComandaECFImprimeVia = [this](TTefTipoRelatorio tipo, int, const QStringList& linhas, int& retorno) {
    TEFComandaECFImprimeVia(tipo, linhas, retorno);
  };
  tef.PathBackup = app.GetAppPath() + "/Data";

  TTefPayGoWeb& pgweb = tef.PayGoWeb;
  // The log file sits with the application's other logs; the library folder doubles as the working
  // folder.
  pgweb.ArqLOG = app.GetLogPath() + "/LogTEFPayGOWeb.txt";
  pgweb.PathDLL = app.GetLibPath() + "/TEF/PayGoWEB";
  pgweb.DiretorioTrabalho = pgweb.PathDLL;
  pgweb.SuportaViasDiferenciadas = true;
  pgweb.UtilizaSaldoTotalVoucher = false;
  pgweb.ConfirmarTransacoesPendentes = true;
  // The network and the simulated-script setting are read from the local parameters once, at
  // creation.
  pgweb.Rede = app.ParametroLocal->GetTefRede();
  pgweb.RoteiroSimulado = app.ParametroLocal->GetTefRoteiroSimulado();
  // The menu title and the second bool of OnObtemCampo are dropped; the handlers get only the
  // options, or the field definition, and the cancel flag.
  pgweb.OnExibeMenu = [this](const QString&, const QStringList& opcoes, int& item, bool& cancelado) {
    PGWebExibeMenu(opcoes, item, cancelado);
  };
  pgweb.OnObtemCampo = [this](const TTefDefinicaoCampo& definicao, QString& resposta, bool&, bool& cancelado) {
    PGWebObtemCampo(definicao, resposta, cancelado);
  };
  pgweb.OnExibeMensagem = [this](const QString& mensagem, TTefTerminal terminal, int ms) {
    PGWebExibeMensagem(mensagem, terminal, ms);
  };
  // The pin-pad operation and its flag are ignored: every wait marks the card dialogue and
  // repaints.
  pgweb.OnAguardaPinPad = [this](TTefOperacaoPinPad, bool&) { PGWebAguardaPinPad(); };
  // A transaction left pending by an earlier run gets the decision recorded for it before the stop:
  // undone when the exit was not recorded (the component records an undo at approval, and the kiosk's
  // confirmation replaces it only once the exit is recorded). Only one with no record at all is
  // settled as the back-end decides (confirmed).

  try {
    // Any exception from configuring or starting the component lands below, where it is logged and
    // not passed on, so creating the form goes on.
    InicializarTEF();
  } catch (const std::exception& e) {
    // Without its network the kiosk still takes cash: the card choices go, the reason is logged.
    app.GravarLog("InicializarTEF\r" + ExceptionMessage(e));
    // Hiding alone would leave gaps in the grid, so ArrumarBotoesPagamento lays out the visible
    // buttons again; cash and DinTest then move to the first two cells.
    for (QPushButton* b : {PnlBtnPagarCartaoDebito, PnlBtnPagarCartaoCredito, PnlBtnPagarPIX}) b->hide();
    ArrumarBotoesPagamento();
  }
}

// Settings applied before the start: one copy, a zero change maximum, and no discount, withdrawal
// or multiple cards. Payment and coupon ending are left to the kiosk's own calls.
void TZVR_Main::ConfigurarTEF() {
  TTef& tef = *TEF;
  const TZVRParametroLocal& p = *App()->ParametroLocal;
  // One copy for payments; pnlBtnFuncoesADMClick sets two for the administrative functions.
  tef.NumVias = 1;
  tef.TrocoMaximo = TMoney();
  tef.ImprimirViaClienteReduzida = false;
  tef.MultiplosCartoes = false;
  tef.NumeroMaximoCartoes = 1;
  tef.SuportaDesconto = false;
  tef.SuportaSaque = false;
  tef.Identificacao = {p.GetTefSoftwareHouse(), p.GetTefRegistroCertificacao(), kNomeAplicacao, kVersaoAplicacao};
  tef.PayGoWeb.SuportaReajusteValor = false;
  tef.PayGoWeb.SuportaNSUEstendido = true;
  tef.PayGoWeb.SuportaViasDiferenciadas = true;
  tef.AutoEfetuarPagamento = false;
  tef.AutoFinalizarCupom = false;
}

// Nothing starts when the USATEF parameter is off or no component exists. Otherwise the settings
// go in first, so Inicializar starts with them.
void TZVR_Main::InicializarTEF() {
  if (!App()->ParametroLocal->GetUsaTEF() || TEF == nullptr) return;
  ConfigurarTEF();
  TEF->Inicializar(TTefGerenciador::gpPayGoWeb);
}

// Runs the network's administrative functions. Estado is kDialogoCartao meanwhile, so TEFInfoECF
// answers "L". Afterwards it is kOperacaoFinalizada whether ADM returns or throws, and the
// exception goes on to the caller.
void TZVR_Main::pnlBtnFuncoesADMClick() {
  if (TEF == nullptr) throw Exception("Este terminal não aceita cartões (USATEF desligado).");
  Estado = kDialogoCartao;
  TEF->NumVias = 2;
  try {
    TEF->ADM(TTefGerenciador::gpNenhum);
  } catch (...) {
    Estado = kOperacaoFinalizada;
    throw;
  }
  Estado = kOperacaoFinalizada;
}

// Routes the component's message requests by operation. Only opmOK and opmYesNo set
// resultadoModal, and opmOK under PayGoWeb shows a timed dialogue instead, leaving the value as
// passed in.
void TZVR_Main::TEFExibeMsg(TTefOperacaoMensagem operacao, const QString& mensagem, int& resultadoModal) {
  switch (operacao) {
    case TTefOperacaoMensagem::opmOK:
      if (TEF->GPAtual() == TTefGerenciador::gpPayGoWeb)
        PGWebExibeMensagem(mensagem, TTefTerminal::tmOperador, kMensagemOK);
      else
        resultadoModal = MessageDlg(QString(), mensagem, TMsgDlgType::mtInformation, mbOK);
      break;
    case TTefOperacaoMensagem::opmYesNo:
      resultadoModal = MessageDlg(QString(), mensagem, TMsgDlgType::mtConfirmation, mbYes | mbNo);
      break;
    case TTefOperacaoMensagem::opmExibirMsgOperador:
    case TTefOperacaoMensagem::opmExibirMsgCliente:
      ExibirMensagem(mensagem);
      break;
    // Both removals write a single space rather than an empty message.
    case TTefOperacaoMensagem::opmRemoverMsgOperador:
    case TTefOperacaoMensagem::opmRemoverMsgCliente:
      ExibirMensagem(QStringLiteral(" "));
      break;
    case TTefOperacaoMensagem::opmDestaqueVia:
      DestacarVia(mensagem);
      break;
  }
}

// Shows the message with a seconds count for kDestaqueVia, then clears it; the screen keeps
// painting through PausarTela between steps.
void TZVR_Main::DestacarVia(const QString& mensagem) {
  const TDeadline fim(kDestaqueVia);
  while (!fim.Expired()) {
    const auto restantes = std::chrono::duration<double, std::milli>(fim.RealEnd() - TClock::Now()).count();
    // Remaining milliseconds over the clock's scale, in whole seconds, truncated. With a scale of
    // 1, 2999 ms left shows 2, so the count runs 2, 1, 0.
    const int segundos = static_cast<int>(std::trunc(restantes / TClock::Scale() / 1000.0));
    ExibirMensagem(mensagem + ' ' + QString::number(segundos));
    PausarTela(kPassoDestaque);
  }
  ExibirMensagem(QString());
}

// Answers the component's questions the way a fiscal printer would, from the kiosk's current
// access and state.
void TZVR_Main::TEFInfoECF(TTefInfoECF operacao, QString& resposta) {
  switch (operacao) {
    case TTefInfoECF::ineSubTotal:
      // With no access the subtotal is 0; QString::number writes a total of 12.50 as "12.5".
      resposta = QString::number(Acesso != nullptr ? Acesso->GetValorTotal() : 0.0);
      break;
    case TTefInfoECF::ineEstadoECF:
      // kFormaPagamento gives V; the idle, refused, card-dialogue and finished states give L; any
      // other state gives O.
      switch (Estado) {
        case kOcioso:
        case kPagamentoRecusado:
        case kDialogoCartao:
        case kOperacaoFinalizada:
          resposta = QStringLiteral("L");
          break;
        case kFormaPagamento:
          resposta = QStringLiteral("V");
          break;
        default:
          resposta = QStringLiteral("O");
          break;
      }
      break;
    case TTefInfoECF::ineTotalAPagar:
      // Zero minus what the pending answers have paid, rounded to cents: with 12.50 paid the
      // answer is "-12.5".
      resposta = QString::number((TMoney() - TEF->RespostasPendentes().TotalPago()).RoundedToCents().ToDouble());
      break;
  }
}

// Called while the component waits. When PayGoWeb waits on its wait file with input blocked, this
// unblocks the form and marks the card dialogue; in every case the screen repaints.
void TZVR_Main::TEFAguardaResp(const QString& arquivo, int, bool&) {
  // The network's answer is awaited: the keyboard and the screen are the driver's again.
  if (TEF->GPAtual() == TTefGerenciador::gpPayGoWeb && arquivo == TTef::kArquivoEspera &&
      TEF->MouseTecladoBloqueado()) {
    TEF->BloquearMouseTeclado(false);
    Estado = kDialogoCartao;
  }
  ProcessarMensagens();
}

// The whole form is disabled while the component blocks input, which covers every button at once.
void TZVR_Main::TEFBloqueiaMouseTeclado(bool bloquear) { setEnabled(!bloquear); }

void TZVR_Main::TEFComandaECFImprimeVia(TTefTipoRelatorio tipo, const QStringList& linhas, int& retorno) {
  // Lines are joined with newlines and end with one more: ["A", "B"] becomes "A\nB\n".
  const QString texto = linhas.join('\n') + '\n';
  if (tipo == TTefTipoRelatorio::trGerencial) {
    // An administrative report goes out at once.
    TPosPrinter& impressora = *App()->Impressora;
    // The printer is activated only for this report and deactivated after the cut.
    impressora.Ativar();
    impressora.Imprimir(texto, false, true, true, 1);
    impressora.PularLinhas(kLinhasAposRelatorio);
    impressora.CortarPapel(true);
    impressora.Desativar();
  } else {
    // A payment voucher is printed inside the parking receipt; the last copy handed over stays.
    ComprovanteTEF = texto;
  }
  retorno = kFeito;
}

// An empty message clears the client's area or blanks the operator's with a space. A negative time
// shows the text in place without waiting; any other time opens a dialogue that closes after it.
void TZVR_Main::PGWebExibeMensagem(const QString& mensagem, TTefTerminal terminal, int milissegundos) {
  if (mensagem.isEmpty()) {
    if (terminal == TTefTerminal::tmCliente)
      ExibirMensagem(QString());
    else if (terminal == TTefTerminal::tmOperador)
      ExibirMensagem(QStringLiteral(" "));
    return;
  }
  if (milissegundos < 0) {
    ExibirMensagem(mensagem);
    return;
  }
  auto dialogo = CriarForm<TZVRGUIExibirMensagem>(this);
  dialogo->SetMensagem(mensagem);
  dialogo->TempoEspera = milissegundos;
  dialogo->ShowModal();
}

// No options counts as cancelled. Otherwise the menu opens on the component's current item, and
// only OK writes the new choice back.
void TZVR_Main::PGWebExibeMenu(const QStringList& opcoes, int& itemSelecionado, bool& cancelado) {
  if (opcoes.isEmpty()) {
    cancelado = true;
    return;
  }
  auto menu = CriarForm<TZVRGUITEFMenu>(this);
  menu->SetOpcoes(opcoes);
  menu->MenuNumerado = opcoes.first().left(kNumerado.size()) == kNumerado;
  menu->SetItemIndex(itemSelecionado);
  if (menu->ShowModal() == mrOk)
    itemSelecionado = menu->GetItemIndex();
  else
    cancelado = true;
}

// Builds the field dialogue from the definition. A money mask sets the field type whatever the
// declared data type, which decides only for other masks.
void TZVR_Main::PGWebObtemCampo(const TTefDefinicaoCampo& definicao, QString& resposta, bool& cancelado) {
  auto campo = CriarForm<TZVRGUITEFObtemCampos>(this);
  campo->SetTitulo(definicao.Titulo);
  campo->TamanhoMaximo = definicao.TamanhoMaximo;
  campo->TamanhoMinimo = definicao.TamanhoMinimo;
  campo->SetValorInicial(definicao.ValorInicial);
  campo->SetOcultar(definicao.OcultarDadosDigitados);
  campo->SetMascara(definicao.MascaraDeCaptura);
  const QString& mascara = definicao.MascaraDeCaptura;
  if (mascara.contains(QStringLiteral("R$")) || mascara.contains(QStringLiteral("@,@@"))) {
    campo->TipoCampo = tipo_campo::kMonetario;
  } else {
    switch (definicao.TipoDeDados) {
      case TefTipoDado::tdVisualizacao:
        // A view-only field shows its value but cannot be edited; types not listed keep the
        // dialogue's default.
        campo->edtResposta->setReadOnly(true);
        break;
      case TefTipoDado::tdNumerico:
        campo->TipoCampo = tipo_campo::kNumerico;
        break;
      case TefTipoDado::tdAlfabetico:
        campo->TipoCampo = tipo_campo::kAlfabetico;
        break;
      case TefTipoDado::tdAlfanumerico:
        campo->TipoCampo = tipo_campo::kAlfanumerico;
        break;
      default:
        break;
    }
  }
  // The answer is read even when the dialogue is cancelled; the component gets the cancel flag
  // along with it.
  cancelado = campo->ShowModal() != mrOk;
  resposta = campo->GetResposta();
  // The network takes an amount as its digits: 12.50 is sent as 1250.
  if (campo->TipoCampo == tipo_campo::kMonetario) resposta = texto_mascara::SomenteDigitos(resposta);
}

// Each pin-pad wait puts the kiosk in the card dialogue, so TEFInfoECF answers L, and then
// repaints.
void TZVR_Main::PGWebAguardaPinPad() {
  Estado = kDialogoCartao;
  ProcessarMensagens();
}
