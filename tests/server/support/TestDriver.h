#pragma once

#include <QString>
#include <chrono>

#include "framework/BRX_App.h"
#include "platform/Exception.h"
#include "server/equipment/DriverRegistry.h"
#include "server/equipment/ZVREquipService.h"

/// A device driver for the supervisor and service tests: it reads one setting ("PORTA", a number)
/// like a real driver reads its link's port, and raises when the setting is not a number; each pass
/// waits on its sleeper, as a real driver waits for its device.
class TZVRTestDriver : public TZVREquipService {
 public:
  static constexpr const char* kParamPorta = "PORTA";

  void CarregarParametros() override {
    const QString porta = Params<TZVREquipParams>().GetString(kParamPorta, "3000");
    bool ok = false;
    porta_ = porta.toInt(&ok);
    if (!ok) throw Exception("Parâmetro PORTA inválido: " + porta);
  }
  int Porta() const { return porta_; }

 protected:
  void Processar() override {
    if (!relatado_) {
      // One line that shows what the supervisor handed the worker.
      relatado_ = true;
      App()->GravarLog(QStringLiteral("TZVRTestDriver %1 modelo=%2 debug=%3 porta=%4")
                           .arg(FDescricao)
                           .arg(FModelo)
                           .arg(FDebug ? 1 : 0)
                           .arg(porta_),
                       FConn.get());
    }
    Sleep(std::chrono::hours(1));
  }

 private:
  int porta_ = 0;
  bool relatado_ = false;
};

/// Registers the test driver for `modelos`.
inline void RegistrarDriverTeste(TZVRDriverRegistry& registro, std::initializer_list<qint32> modelos) {
  registro.Registrar<TZVRTestDriver>(modelos, "TZVRTestDriver");
}
