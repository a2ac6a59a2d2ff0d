#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "framework/BRX_Thread.h"
#include "server/ZVRApp.h"
#include "server/ZVRServerEquipamento.h"

/// The service's data module: the three moments at which the service manager (or the foreground
/// run) builds, starts and ends the server.
class TZVRServerZelvor {
 public:
  TZVRServerZelvor() = default;
  /// Same as DataModuleDestroy.
  ~TZVRServerZelvor();
  TZVRServerZelvor(const TZVRServerZelvor&) = delete;
  TZVRServerZelvor& operator=(const TZVRServerZelvor&) = delete;

  /// Creates the application object (reads and completes database.ini), makes it the global App,
  /// and creates the supervisor suspended. Raises what the application object raises.
  void DataModuleCreate(const QString& executablePath = QString());
  /// Connects and starts the supervisor. False, with the reason in `erro`, when either fails; a
  /// supervisor that was not started stays idle.
  bool DataModuleStart(QString& erro);
  /// Terminates the supervisor, which stops and joins every device worker, waits for it, and only
  /// then releases the application object. Does nothing the second time.
  void DataModuleDestroy();

  /// Time between the supervisor's passes (24 hours unless set); before DataModuleCreate.
  std::optional<std::chrono::milliseconds> IntervaloSupervisor;

  TZVRApp* AppObject() const { return FApp.get(); }
  TZVRServerEquipamento* ServicoEquipamento() const { return FServicoEquipamento.get(); }

 private:
  std::unique_ptr<TZVRApp> FApp;
  TBRX_ThreadPtr<TZVRServerEquipamento> FServicoEquipamento;
};
