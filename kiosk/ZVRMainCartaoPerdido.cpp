#include <exception>

#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "kiosk/ZVRMain.h"

namespace {
constexpr qint32 kEntradaCarro = 2;
}  // namespace

void TZVR_Main::ProcessarCartaoPerdido() {
  // A replacement made while the kiosk cannot take payments would stay open and unpaid for good.
  VerificarTerminalOperante();
  if (estado_kiosk::Inoperante(Estado)) return;
  QString novoID;
  try {
    TVekDBConnection& conexao = *App()->Conexao;
    auto transacao = conexao.NewTransaction();
    transacao->StartTransaction();
    try {
      TZVRFuncoesCaixa::addEntradaVuvavMovto(transacao.get(), novoID, NumeroTicket, conexao.GetServerDateTime(),
                                             nullptr, kEntradaCarro, true);
      transacao->Commit();
    } catch (...) {
      // A half-made entry is undone, never left behind for a later commit to store.
      novoID.clear();
      transacao->Rollback();
      throw;
    }
  } catch (const std::exception&) {
    // With the database failing the idle page stays as it is.
    return;
  }
  if (novoID.isEmpty()) return;
  Tratar([this, &novoID] {
    NumeroTicket = TZVRAcesso::Carregar(novoID)->NumTicket;
    TicketPerdido = true;
    LocalizarTicket();
  });
}
