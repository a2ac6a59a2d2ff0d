/*
 * The admin menu behind the logo. Five taps on the logo, counted on the idle page only and within
 * a window that opens at the first tap, ask for the terminal user's password in a dialog that does
 * not block the form. An accepted password opens the configuration page, whose buttons open a
 * register, go to the cash test page, return to the idle page through ReiniciarOperacao, or end
 * the program. LigarMenuAdm binds all of this, and each call adds the connections again.
 */
#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "domain/NV31FinFuncoes.h"
#include "domain/gui/NV31FinFuncoesGUI.h"
#include "framework/BRX_App.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/ZVRParametroLocal.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/App.h"
#include "kiosk/ZVRGUISenhaAdm.h"
#include "kiosk/ZVRMain.h"
#include "platform/Sleeper.h"
#include "platform/printer/PosPrinter.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kJanelaToques = 10000ms;
// Taps needed. The counter goes back to zero when it reaches this number or when the window runs
// out.
constexpr int kToquesMenu = 5;
}  // namespace

void TZVR_Main::LigarMenuAdm() {
  tmTesteAcessoMenuConfig->stop();
  connect(tmTesteAcessoMenuConfig, &QTimer::timeout, this, [this] { tmTesteAcessoMenuConfigTimer(); });
  AoTocar(Image1, &TZVR_Main::ContarToqueAcessoMenu);
  AoTocar(pnlBtnAbrirCaixa, &TZVR_Main::pnlBtnAbrirCaixaClick);
  AoTocar(pnlBtnFuncoesADM, &TZVR_Main::pnlBtnFuncoesADMClick);
  AoTocar(pnlBtnSair, &TZVR_Main::pnlBtnSairClick);
  AoTocar(pnlBtnSairMenuConfig, &TZVR_Main::pnlBtnSairMenuConfigClick);
  AoTocar(pnlBtnConfigCashFlow, &TZVR_Main::pnlBtnConfigCashFlowClick);
  connect(btnVoltarMenuAdm, &QPushButton::clicked, this, [this] { pgGeral->setCurrentWidget(tabConfiguracao); });
}

void TZVR_Main::ContarToqueAcessoMenu() {
  // Taps on any other page do not count, so the menu cannot open during a lookup or a payment.
  if (pgGeral->currentWidget() != tabInicio) return;
  ++ContadorToques;
  if (ContadorToques >= kToquesMenu) {
    tmTesteAcessoMenuConfig->stop();
    ContadorToques = 0;
    PedirSenhaAdm();
    return;
  }
  // The window opens at the first tap and is not stretched by the later ones.
  if (!tmTesteAcessoMenuConfig->isActive()) tmTesteAcessoMenuConfig->start(TClock::ToRealMs(kJanelaToques));
}

void TZVR_Main::tmTesteAcessoMenuConfigTimer() {
  tmTesteAcessoMenuConfig->stop();
  ContadorToques = 0;
}

void TZVR_Main::PedirSenhaAdm() {
  // More taps while the password dialog is open do nothing. The finished handler clears SenhaAdm,
  // and only then can another dialog open.
  if (SenhaAdm != nullptr) return;
  // The menu shuts the kiosk down, opens registers and pays out coins: the terminal user's password
  // guards it.
  SenhaAdm = new TZVRGUISenhaAdm(App()->Seguranca->Usuario->Senha, this);
  SenhaAdm->setGeometry(geometry());
  connect(SenhaAdm, &QDialog::finished, this, [this](int resultado) {
    // Deleted later rather than at once, because finished is emitted from inside the dialog
    // itself.
    SenhaAdm->deleteLater();
    SenhaAdm = nullptr;
    // A refused or cancelled password leaves the kiosk on its idle page, with the counter already
    // at zero.
    if (resultado == QDialog::Accepted) Tratar([this] { AbrirMenuAdm(); });
  });
  SenhaAdm->open();
}

void TZVR_Main::AbrirMenuAdm() {
  AtualizarBotoesConfig();
  pgGeral->setCurrentWidget(tabConfiguracao);
  App()->Impressora->Ativar();
}

void TZVR_Main::AtualizarBotoesConfig() {
  TBRX_App& app = *App();
  // Opening a register is offered only while the terminal user has none open.
  pnlBtnAbrirCaixa->setEnabled(!app.FinFuncoes->TemCaixaOperadorAberto(app.Seguranca->Usuario->ID));
  pnlBtnFuncoesADM->setEnabled(app.ParametroLocal->GetUsaTEF());
}

void TZVR_Main::pnlBtnAbrirCaixaClick() {
  QString caixaOperadorID;
  AppQuiosque().FinFuncoesGUI().PerguntarAberturaCaixa(caixaOperadorID);
  // An empty ID means no register was opened. In that case no message is shown and the buttons
  // keep their state.
  if (caixaOperadorID.isEmpty()) return;
  AtualizarBotoesConfig();
  MessageDlg(QString(), "Caixa aberto com sucesso...", TMsgDlgType::mtInformation, mbOK);
}

void TZVR_Main::pnlBtnSairClick() {
  // Closing the form alone would leave the event loop running, so the program is ended as well.
  close();
  QCoreApplication::quit();
}

void TZVR_Main::pnlBtnSairMenuConfigClick() { ReiniciarOperacao(); }

void TZVR_Main::pnlBtnConfigCashFlowClick() { pgGeral->setCurrentWidget(tabConfigCashFlow); }
