#pragma once

#include <QString>
#include <memory>

#include "framework/BRX_Thread.h"
#include "framework/LogLimitado.h"
#include "server/equipment/LeiturasDescartadas.h"
#include "server/equipment/ZVREquipParams.h"

class TVekDBConnection;

/// Base of every device worker. It holds the worker's own database connection (a clone of the main
/// one), the device's ID, description, model and debug flag and its parameter set; it logs the
/// worker's start and end lines and keeps the worker going across failed work passes.
///
/// A driver derives from it, hands its own parameter set to the constructor, reads its settings in
/// CarregarParametros and does one unit of work per Processar. Every pause or reply window of a pass
/// goes through Sleep() / Sleeper() (TBRX_Thread), so that stopping the server wakes it at once:
///
///   class TZVREquipServiceHenry8x : public TZVREquipService {
///    public:
///     TZVREquipServiceHenry8x() : TZVREquipService(std::make_unique<TZVREquipHenry8XParams>()) {}
///     void CarregarParametros() override;   // reads Params<TZVREquipHenry8XParams>()
///    protected:
///     void Processar() override;
///   };
///
/// Life: created suspended by the supervisor (connection cloned here) → SetID, FDescricao, FModelo,
/// FDebug set and CarregarParametros called → Start() → passes until the supervisor terminates it →
/// end line → joined and released by the supervisor.
class TZVREquipService : public TBRX_Thread {
 public:
  /// Clones the main connection of App() (connected at once: throws when it cannot connect) and
  /// takes the device's parameter set (a plain TZVREquipParams when none is given).
  explicit TZVREquipService(std::unique_ptr<TZVREquipParams> params = nullptr);
  ~TZVREquipService() override;

  /// Stores the device's ID here and in the parameter set, when it differs from the current one.
  void SetID(qint64 id);
  qint64 ID() const { return FID; }
  /// Reads the device's settings through FParams; empty here. Called by the supervisor, on its
  /// thread, before the worker starts.
  virtual void CarregarParametros();

  TVekDBConnection* Conn() const { return FConn.get(); }
  TZVREquipParams* ParamsBase() const { return FParams.get(); }

  // Set by the supervisor before the worker starts; read by the worker's thread afterwards.
  /// FL_DEBUG of the device: drivers write their detailed log lines only when true.
  bool FDebug = false;
  /// ACS_EQUIPMODELO_ID of the device.
  qint32 FModelo = 0;
  /// DE_EQUIPAMENTO of the device, used in the start and end lines.
  QString FDescricao;

 protected:
  /// Start line on FConn, then the work loop with every failure of a pass logged (on the main
  /// connection, with its message) and the loop started again, then AoEncerrar, then the end line
  /// on FConn.
  void Execute() override;
  /// The driver's work pass. Here: the rows of repeated faults held back whose interval has passed
  /// are written (FLogLimitado); drivers call it at the start of their own pass.
  void Processar() override;
  /// Called on the worker's own thread once its work loop has ended, before the end line: the driver
  /// releases here what belongs to that thread (its device links' sockets, a command port). A failure
  /// is logged and the end line still written. Empty here.
  virtual void AoEncerrar();

  /// The drivers' detailed log line: written with GravarLog only when the device's FL_DEBUG is set,
  /// through `conn` (the worker's own connection, say) or, when none is given, the main connection.
  void LogDebug(const QString& msg, TVekDBConnection* conn = nullptr);
  /// A repeated fault of the device (bad input, a refused peer, a failed command): written with
  /// GravarLog through `conn` (or the main connection) at most once per kind every 10 s, with the
  /// count of those not written. Any thread of the worker may report.
  void GravarLogLimitado(const QString& tipo, const QString& msg, TVekDBConnection* conn = nullptr);
  /// Writes on FConn how many reads were dropped without an answer and how long the oldest had
  /// waited, then starts the sum again: at most once every 10 s (the sum goes on meanwhile), or at
  /// once with `tudo` (the worker ends).
  void RelatarLeiturasDescartadas(TZVRLeiturasDescartadas& descartadas, bool tudo = false);

  /// The parameter set as the driver's own class.
  template <class P>
  P& Params() const {
    return static_cast<P&>(*FParams);
  }

  std::unique_ptr<TVekDBConnection> FConn;
  qint64 FID = 0;
  std::unique_ptr<TZVREquipParams> FParams;
  /// The rate limit of the device's repeated faults (see GravarLogLimitado).
  TZVRLogLimitado FLogLimitado;
};
