#pragma once

#include <QString>
#include <chrono>
#include <mutex>
#include <vector>

#include "framework/BRX_Thread.h"
#include "server/equipment/DriverRegistry.h"
#include "server/equipment/ZVREquipService.h"

/// The device supervisor: each pass reads the active devices of active models and starts one worker
/// for each device whose model has a driver and that has no worker yet, then sleeps until the next
/// pass (24 hours). It owns its workers: when it is terminated it tells every worker to stop, wakes
/// them and joins them before its own body ends.
///
/// A failure with one device (its worker's connection, its parameters) is logged with the device's
/// description and the pass goes on with the next device; that device is tried again at the next
/// pass. A failed device query is logged and tried again at the next pass too.
class TZVRServerEquipamento : public TBRX_Thread {
 public:
  /// Time between two passes.
  static constexpr std::chrono::milliseconds kIntervaloPassagem = std::chrono::hours(24);

  /// The devices' statement, blanks as the system has them.
  static constexpr const char* kSQLEquipamentos =
      "select ae.ID, ae.DE_EQUIPAMENTO, ae.FL_DEBUG, ae.ACS_EQUIPMODELO_ID, aem.NM_CLASS   from ACS_EQUIPAMENTO ae  "
      "inner join ACS_EQUIPMODELO aem on aem.ID = ae.ACS_EQUIPMODELO_ID  where ae.GEN_SITUACAO_ID = 1    and "
      "aem.GEN_SITUACAO_ID = 1 ";

  /// Drivers come from `drivers` (the server's registry unless a test gives its own).
  explicit TZVRServerEquipamento(TZVRDriverRegistry& drivers = TZVRDriverRegistry::Instance());
  /// Ends its own body, then stops and joins any worker left.
  ~TZVRServerEquipamento() override;

  /// Sets the time between passes (nominal); before Start.
  void SetIntervalo(std::chrono::milliseconds intervalo) { FIntervalo = intervalo; }
  std::chrono::milliseconds Intervalo() const { return FIntervalo; }

  /// Tells every worker to stop, then joins and releases each. Any thread but a worker's own.
  void PararEquipamentos();
  /// The IDs of the devices that have a worker, in the order they were started.
  std::vector<qint64> Equipamentos() const;
  /// Passes completed so far (a pass counts also when it failed).
  int Passagens() const { return passagens_.load(); }

 protected:
  /// Passes until terminated, then stops the workers.
  void Execute() override;
  /// One pass: CarregarEquipamentos, then the pause until the next pass (woken by Terminate).
  void Processar() override;
  /// Reads the devices and starts the missing workers.
  virtual void CarregarEquipamentos();

 private:
  /// Creates, sets up and starts the worker of one device; throws what the set-up throws.
  TBRX_ThreadPtr<TZVREquipService> CriarEquipamento(const TZVRDriverRegistry::TDriver& driver, qint64 id,
                                                    const QString& descricao, qint32 modelo, bool debug);
  bool TemEquipamento(qint64 id) const;

  TZVRDriverRegistry& FDrivers;
  std::chrono::milliseconds FIntervalo = kIntervaloPassagem;
  mutable std::mutex mutex_;  // guards FEquipamentos: the body adds, the owner stops
  std::vector<TBRX_ThreadPtr<TZVREquipService>> FEquipamentos;
  std::atomic<int> passagens_{0};
};
