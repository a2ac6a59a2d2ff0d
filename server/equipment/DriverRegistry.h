#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>

#include "framework/BRX_Thread.h"
#include "server/equipment/ZVREquipService.h"

/// Which driver serves which device model (ACS_EQUIPMODELO_ID): the supervisor looks a device's
/// model up here and, when a driver is registered for it, makes one worker with the driver's
/// factory (suspended, the connection cloned in its constructor). A model without a driver gets no
/// worker and is looked at again at the next pass.
///
/// The server's drivers are registered by RegistrarDriversPadrao (server/DriversPadrao.cpp) when
/// the program starts; tests register their own.
class TZVRDriverRegistry {
 public:
  using Factory = std::function<TBRX_ThreadPtr<TZVREquipService>()>;

  struct TDriver {
    /// The driver's class name, for log lines ("TZVREquipServiceHenry8x").
    QString NomeClasse;
    Factory Criar;
  };

  /// The registry the server uses.
  static TZVRDriverRegistry& Instance();

  /// Registers `criar` for each of `modelos`, replacing what was there.
  void Registrar(std::initializer_list<qint32> modelos, const QString& nomeClasse, Factory criar);
  /// Registers driver class T (default-constructible) for each of `modelos`.
  template <class T>
  void Registrar(std::initializer_list<qint32> modelos, const QString& nomeClasse) {
    Registrar(modelos, nomeClasse, [] { return TBRX_ThreadPtr<TZVREquipService>(new T()); });
  }
  void Remover(qint32 modelo);
  void Limpar();
  /// The driver of a model, if any.
  std::optional<TDriver> Procurar(qint32 modelo) const;

 private:
  mutable std::mutex mutex_;
  std::map<qint32, TDriver> drivers_;
};
