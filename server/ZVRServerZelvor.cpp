#include "server/ZVRServerZelvor.h"

#include "platform/Exception.h"

TZVRServerZelvor::~TZVRServerZelvor() { DataModuleDestroy(); }

void TZVRServerZelvor::DataModuleCreate(const QString& executablePath) {
  FApp = std::make_unique<TZVRApp>(executablePath);
  SetApp(FApp.get());
  FServicoEquipamento = TBRX_Thread::New<TZVRServerEquipamento>(true);
  if (IntervaloSupervisor) FServicoEquipamento->SetIntervalo(*IntervaloSupervisor);
}

bool TZVRServerZelvor::DataModuleStart(QString& erro) {
  try {
    if (!FApp || !FServicoEquipamento) throw Exception("o serviço não foi criado");
    FApp->Conectar();
    FServicoEquipamento->Start();
    return true;
  } catch (const std::exception& e) {
    erro = ExceptionMessage(e);
  } catch (...) {
    erro = QStringLiteral("exceção desconhecida");
  }
  return false;
}

void TZVRServerZelvor::DataModuleDestroy() {
  // The workers use the application object (its connection, GravarLog): every one of them is
  // joined, through the supervisor, before the application object goes.
  FServicoEquipamento.reset();
  if (FApp && App() == FApp.get()) SetApp(nullptr);
  FApp.reset();
}
