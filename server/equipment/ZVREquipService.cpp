#include "server/equipment/ZVREquipService.h"

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

TZVREquipService::TZVREquipService(std::unique_ptr<TZVREquipParams> params) {
  FConn = App()->Conexao->CloneConnection();
  FParams = params ? std::move(params) : std::make_unique<TZVREquipParams>();
}

TZVREquipService::~TZVREquipService() {
  // The body uses FConn and FParams: it must have ended before they go.
  Terminate();
  WaitFor();
}

void TZVREquipService::SetID(qint64 id) {
  if (id == FID) return;
  FID = id;
  FParams->ACS_EQUIP_ID = id;
}

void TZVREquipService::CarregarParametros() {}

void TZVREquipService::Processar() {}

void TZVREquipService::AoEncerrar() {}

void TZVREquipService::LogDebug(const QString& msg, TVekDBConnection* conn) {
  if (FDebug) App()->GravarLog(msg, conn);
}

void TZVREquipService::Execute() {
  App()->GravarLog("Iniciando serviço equipamento " + FDescricao, FConn.get());
  while (!Terminated()) {
    try {
      TBRX_Thread::Execute();
    } catch (const std::exception& e) {
      App()->GravarLog(ExceptionMessage(e));
    } catch (...) {
      App()->GravarLog(QStringLiteral("Exceção desconhecida"));
    }
  }
  try {
    AoEncerrar();
  } catch (const std::exception& e) {
    App()->GravarLog(ExceptionMessage(e));
  } catch (...) {
    App()->GravarLog(QStringLiteral("Exceção desconhecida"));
  }
  App()->GravarLog("Encerrando serviço equipamento " + FDescricao, FConn.get());
}
