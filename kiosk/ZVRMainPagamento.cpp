#include <exception>

#include <QTimer>

#include "kiosk/ZVRMain.h"
#include "platform/Exception.h"

// The payment choices and their completion belong to the payment flow, which fills these handlers;
// until then the buttons, shown only when the terminal's settings enable them, take no payment.

void TZVR_Main::PagarCartaoDebito() {}

void TZVR_Main::PagarCartaoCredito() {}

void TZVR_Main::PagarPIX() {}

void TZVR_Main::PagarDinheiro() {}

void TZVR_Main::PagarDinheiroTeste() {}

void TZVR_Main::FinalizarPagamento() {}

void TZVR_Main::pnlBtnFuncoesADMClick() {}

void TZVR_Main::CancelarPagamento() {
  try {
    tmInoperante->stop();
    ReiniciarOperacao();
  } catch (const std::exception& e) {
    ExibirErroGrave(ExceptionMessage(e));
  }
}

void TZVR_Main::CashFlowValorRecebido(const TCashFlowValor&) {}
