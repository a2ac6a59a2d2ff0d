#include <QStackedWidget>
#include <exception>

#include "domain/gui/NV31FinFuncoesGUI.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/VekDBConnection.h"
#include "kiosk/App.h"
#include "kiosk/ZVRMain.h"
#include "platform/Exception.h"
#include "platform/printer/PosPrinter.h"

using namespace estado_kiosk;

namespace {

constexpr auto kTextoSemBanco = "TERMINAL INOPERANTE";
constexpr auto kTextoSemCaixa =
    "TERMINAL INOPERANTE.\r\rDIRIJASE A OUTRO TERMINAL POR FAVOR\r\rAGUARNDANDO ABERTURA DE CAIXA";

/// The probe of the database: any failure means "not connected".
bool BancoResponde(TVekDBConnection& conexao) {
  try {
    conexao.GetServerDate();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Reconecta(TVekDBConnection& conexao) {
  try {
    return conexao.Connect();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TZVR_Main::VerificarTerminalOperante() {
  TBRX_App& app = *App();
  app.Impressora->Desativar();
  app.Impressora->Ativar();

  TVekDBConnection& conexao = *app.Conexao;
  if (!BancoResponde(conexao)) {
    conexao.Disconnect();
    if (!Reconecta(conexao)) {
      Estado = kSemBanco;
      LegendaInicio(kTextoSemBanco);
      ReiniciarTimerInoperante();
      pgGeral->setCurrentWidget(tabInicio);
      return;
    }
  }

  try {
    TApp& quiosque = AppQuiosque();
    const qint64 usuario = app.Seguranca->Usuario->ID;
    if (!quiosque.FinFuncoesGUI().TemCaixaOperadorAberto(usuario)) {
      QString caixaOperadorID;
      quiosque.FinFuncoesGUI().AbrirCaixaOperadorAutomatico(caixaOperadorID, usuario, 0);
      // No register, no payment: an opening that hands back no register counts as failed.
      if (caixaOperadorID.trimmed().isEmpty()) throw Exception("Caixa do operador não aberto");
      quiosque.CaixaOperadorID = caixaOperadorID;
    }
  } catch (const std::exception&) {
    Estado = kSemCaixa;
    LegendaInicio(kTextoSemCaixa);
    // The long text is on the idle page: show it there, whichever page the check ran from.
    pgGeral->setCurrentWidget(tabInicio);
  }
}
