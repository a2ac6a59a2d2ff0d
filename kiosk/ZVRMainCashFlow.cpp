/*
 * Sets up the cash acceptor's driver, resets it between operations and binds the cash test page.
 * The driver's callbacks are forwarded to the form's methods. Commands the kiosk sends on its own
 * ignore failures, while commands from the test page report them in an error box. Steps sent to
 * the hardware are spaced by screen pauses (PausarTela).
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <functional>

#include "framework/BRX_App.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/PausaTela.h"
#include "kiosk/ZVRMain.h"
#include "kiosk/cashflow/CashFlowConfig.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "platform/Exception.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kPausaPartida = 500ms;
constexpr auto kPausaRecolher = 400ms;
constexpr auto kPausaReset = 500ms;

/// A command the kiosk sends on its own (start-up, restart): one that fails is already in the
/// system log (the driver logs it) and the kiosk goes on without it.
void SemParar(const std::function<void()>& comando) {
  try {
    comando();
  } catch (const std::exception&) {
  }
}

/// A command of the cash test page: one that fails says why.
void ComandoTeste(const std::function<void()>& comando) {
  try {
    comando();
  } catch (const std::exception& e) {
    MensagemErro(ExceptionMessage(e));
  }
}
}  // namespace

void TZVR_Main::CriarCashFlow() {
  // The driver's settings come from the terminal's local parameters. MenorValor is kept from them
  // for paying change.
  const TCashFlowConfig config = TCashFlowConfig::Ler(*App()->ParametroLocal);
  CashFlow = std::make_unique<TNV31DeviceCashFlowMDB2RS232WaferLife>();
  config.Aplicar(*CashFlow);
  MenorValor = config.menorValor;
  CashFlow->OnEvento = [this](const TCashFlowValor& valor) { CashFlowValorRecebido(valor); };
  CashFlow->OnStatus = [this] { CashFlowStatusConexao(); };
  CashFlow->OnLog = [this](const QString& linha) { CashFlowLog(linha); };
  // The driver's end of a cash payment runs the same completion as the other payment forms.
  CashFlow->OnPagamentoConcluido = [this] { FinalizarPagamento(); };
  CashFlow->OnOcorrencia = [this](const TCashFlowOcorrencia& ocorrencia) { CashFlowOcorrencia(ocorrencia); };
  // A driver failure is only written to the log. The kiosk's page does not change.
  CashFlow->OnFalha = [](const QString& texto) { App()->GravarLog(texto); };
  // Start-up order: start the driver, begin receiving, stack whatever note an earlier run left in
  // escrow, then stop receiving. This way no money is taken until a payment asks for it.
  CashFlow->Start();
  PausarTela(kPausaPartida);
  CashFlow->IniciarRecebimento();
  PausarTela(kPausaRecolher);
  // A failed stack does not stop start-up. Receiving is still stopped afterwards.
  SemParar([this] { CashFlow->AceitarNota(); });
  PausarTela(kPausaRecolher);
  CashFlow->PararRecebimento();
}

void TZVR_Main::ReiniciarCashFlow() {
  if (CashFlow == nullptr) return;
  // The note and coin acceptors are reset one after the other, and each reset runs even when the
  // one before it failed.
  SemParar([this] { CashFlow->ResetNoteiro(); });
  PausarTela(kPausaReset);
  SemParar([this] { CashFlow->ResetMoedeiro(); });
  PausarTela(kPausaReset);
}

void TZVR_Main::LigarPaginaCashFlow() {
  // Each test button is paired with the driver command it sends. The buttons are disabled when the
  // terminal has no driver.
  const std::pair<QPushButton*, void (TNV31DeviceCashFlowMDB2RS232WaferLife::*)()> comandos[] = {
      {btnResetMoedeiro, &TNV31DeviceCashFlowMDB2RS232WaferLife::ResetMoedeiro},
      {btnAtivarMoedeiro, &TNV31DeviceCashFlowMDB2RS232WaferLife::AtivarMoedeiro},
      {btnDesativarMoedeiro, &TNV31DeviceCashFlowMDB2RS232WaferLife::DesativarMoedeiro},
      {btnResetNoteiro, &TNV31DeviceCashFlowMDB2RS232WaferLife::ResetNoteiro},
      {btnAtivarNoteiro, &TNV31DeviceCashFlowMDB2RS232WaferLife::AtivarNoteiro},
      {btnDesativarNoteiro, &TNV31DeviceCashFlowMDB2RS232WaferLife::DesativarNoteiro},
      {btnDevolverNota, &TNV31DeviceCashFlowMDB2RS232WaferLife::DevolverNota},
      {btnAceitarNota, &TNV31DeviceCashFlowMDB2RS232WaferLife::AceitarNota},
  };
  const bool comDriver = CashFlow != nullptr;
  for (const auto& [botao, comando] : comandos) {
    botao->setEnabled(comDriver);
    connect(botao, &QPushButton::clicked, this,
            [this, comando] { ComandoTeste([this, comando] { (CashFlow.get()->*comando)(); }); });
  }
  btnLiberarMoedas->setEnabled(comDriver);
  edtQtdeMoedas->setEnabled(comDriver);
  connect(btnLiberarMoedas, &QPushButton::clicked, this, [this] { ComandoTeste([this] { LiberarMoedasTeste(); }); });
}

void TZVR_Main::LiberarMoedasTeste() {
  bool numero = false;
  // Surrounding spaces are ignored. For example, " 12 " releases 12 coins, while "abc", "0" or
  // "-3" only show a message.
  const int quantidade = edtQtdeMoedas->text().trimmed().toInt(&numero);
  if (!numero || quantidade <= 0) {
    MensagemErro("Quantidade de moedas inválida: " + edtQtdeMoedas->text());
    return;
  }
  CashFlow->LiberarMoedas(quantidade);
}

void TZVR_Main::CashFlowStatusConexao() {
  // On every status callback the three switches copy the driver's current line, coin acceptor and
  // note acceptor state.
  swConexao->setChecked(CashFlow->Conectado());
  swConexaoMoedeiro->setChecked(CashFlow->MoedeiroAtivo());
  swConexaoNoteiro->setChecked(CashFlow->NoteiroAtivo());
}

void TZVR_Main::CashFlowLog(const QString& linha) {
  try {
    // Lines appear only while the driver's log is on. An exception is shown in the error box so it
    // does not escape the driver's callback.
    if (CashFlow->LogAtivo()) MemLogCashFlow->appendPlainText(linha);
  } catch (const std::exception& e) {
    ExibirErroGrave(ExceptionMessage(e));
  }
}
