#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <memory>
#include <ostream>

#include "platform/Sleeper.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/almitec/AlmitecBoardSim.h"

namespace almitec {
/// Display lines as the test failure messages show them.
inline void PrintTo(const TAlmitecDisplayLinhas& l, std::ostream* os) {
  *os << "[" << l.superior.toStdString() << "|" << l.inferior.toStdString() << "]";
}
}  // namespace almitec

namespace almitec_test {

using namespace std::chrono_literals;

/// A Firebird database and application object for an Almitec test suite, the board simulator, and
/// the device's settings pointing at the simulator. Waits run at a tenth of their nominal length.
class AlmitecFixture : public testing::Test {
 protected:
  static constexpr qint64 kEquipID = 77;
  static constexpr double kEscala = 0.1;

  static void SetUpTestSuite() { db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "almitec"); }
  static void TearDownTestSuite() { db_.reset(); }

  void SetUp() override {
    app_ = std::make_unique<TestApp>(*db_);
    db_->Exec("delete from ACS_EQUIP_PARAMS; delete from SYS_LOG");
    escalaAnterior_ = TClock::Scale();
    TClock::SetScale(kEscala);
  }
  void TearDown() override {
    sim_.Stop();
    TClock::SetScale(escalaAnterior_);
    app_.reset();
  }

  /// Starts the simulator and writes the board's four settings for it.
  void IniciarPlaca(AlmitecBoardSim::Config config = {}) {
    sim_.Start(config);
    Parametro("NU_IPEQUIPAMENTO", "127.0.0.1");
    Parametro("NU_PORTAUDP", sim_.PortaUDP());
    Parametro("NU_PORTATCP_01", config.tcpAtivo[0] ? sim_.PortaTCP(0) : 0);
    Parametro("NU_PORTATCP_02", config.tcpAtivo[1] ? sim_.PortaTCP(1) : 0);
  }

  /// Writes (or replaces) one integer setting of the device.
  static void Parametro(const QString& chave, int valor) {
    db_->Exec(QString("delete from ACS_EQUIP_PARAMS where ACS_EQUIP_ID = %1 and MM_PARAM = '%2'; "
                      "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_INT) "
                      "values (gen_id(GEN_ACS_EQUIP_PARAMS_ID, 1), %1, '%2', %3)")
                  .arg(kEquipID)
                  .arg(chave)
                  .arg(valor));
  }
  /// Writes (or replaces) one text setting of the device.
  static void Parametro(const QString& chave, const char* valor) {
    db_->Exec(QString("delete from ACS_EQUIP_PARAMS where ACS_EQUIP_ID = %1 and MM_PARAM = '%2'; "
                      "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100) "
                      "values (gen_id(GEN_ACS_EQUIP_PARAMS_ID, 1), %1, '%2', '%3')")
                  .arg(kEquipID)
                  .arg(chave)
                  .arg(valor));
  }

  /// Log lines written so far that start with `inicio`.
  static int Logs(const QString& inicio) {
    return db_->Scalar(QString("select count(*) from SYS_LOG where TX_LOG starting with '%1'").arg(inicio)).toInt();
  }
  static int TodosLogs() { return db_->Scalar("select count(*) from SYS_LOG").toInt(); }

  /// A worker set up as the supervisor does it.
  template <class T, class... Args>
  std::unique_ptr<T> Criar(bool debug, Args&&... args) {
    auto w = std::make_unique<T>(std::forward<Args>(args)...);
    w->SetID(kEquipID);
    w->FDescricao = "TOTEM 1";
    w->FDebug = debug;
    w->CarregarParametros();
    return w;
  }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
  AlmitecBoardSim sim_;
  double escalaAnterior_ = 1.0;
};

}  // namespace almitec_test
