/*
 * Tests TZVRServerEquipamento, the supervisor that starts one worker per device, against a
 * Firebird test database. SetUp adds model 6 with no driver and registers the drivers in drivers_:
 * the test driver for models 1, 8 and 9, a factory for model 4 that always throws, and
 * TFailingDriver for model 5. Each test inserts devices, starts the supervisor with an interval,
 * and waits until Passagens counts the passes it needs. It then checks the device IDs from
 * Equipamentos and the exact lines written to SYS_LOG. TearDown stops the supervisor before the
 * app and the database go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/Exception.h"
#include "server/ZVRServerEquipamento.h"
#include "tests/server/support/TestDriver.h"
#include "tests/server/support/Wait.h"
#include "tests/support/TestDatabase.h"

namespace {
using namespace std::chrono_literals;

/// A driver whose first passes fail, as a device that keeps answering garbage.
class TFailingDriver : public TZVREquipService {
 protected:
  // Each of the first three passes throws, and its message carries the count ("Falha no passo 1"
  // to "3"). After that, the hour-long Sleep keeps the worker alive and quiet until it is stopped.
  void Processar() override {
    if (++falhas_ <= 3) throw Exception(QStringLiteral("Falha no passo %1").arg(falhas_));
    Sleep(1h);
  }

 private:
  int falhas_ = 0;
};

class SupervisorTest : public testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "supervisor");
    // Model 6 exists in the table, but no driver is registered for it, so devices of this model
    // must be skipped.
    db_->Exec(
        "insert into ACS_EQUIPMODELO (ID, DE_EQUIPMODELO, NM_CLASS, GEN_SITUACAO_ID) values (6, 'sem driver', "
        "'TDesconhecido', 1)");
    app_ = std::make_unique<TestApp>(*db_);
    RegistrarDriverTeste(drivers_, {1, 8, 9});
    // This factory throws before any worker exists, the same way a refused connection at creation
    // would.
    drivers_.Registrar({4}, "TConexaoRecusada",
                       []() -> TBRX_ThreadPtr<TZVREquipService> { throw Exception("Conexão recusada pelo servidor"); });
    drivers_.Registrar<TFailingDriver>({5}, "TFailingDriver");
  }
  void TearDown() override {
    // The supervisor goes first, so its workers stop and log "Encerrando" while the app and the
    // database still exist.
    supervisor_.reset();
    app_.reset();
    db_.reset();
  }

  // Devices are active (situacao 1) with debug off unless the caller says otherwise.
  void Equipamento(qint64 id, const QString& descricao, int modelo, int situacao = 1, int debug = 0) {
    db_->Exec(QStringLiteral("insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, "
                             "GEN_SITUACAO_ID) values (%1, '%2', %3, %4, %5)")
                  .arg(id)
                  .arg(descricao)
                  .arg(debug)
                  .arg(modelo)
                  .arg(situacao));
  }
  // Counts only log rows whose whole text equals texto, not rows that merely contain it.
  int Linhas(const QString& texto) {
    return db_->Scalar("select count(*) from SYS_LOG where TX_LOG = '" + texto + "'").toInt();
  }
  void Iniciar(std::chrono::milliseconds intervalo) {
    supervisor_ = TBRX_Thread::New<TZVRServerEquipamento>(true, drivers_);
    // The interval is set before Start, so the wait after the first pass already uses it.
    supervisor_->SetIntervalo(intervalo);
    supervisor_->Start();
  }
  std::vector<qint64> Ids() const {
    // The IDs are sorted so that comparisons do not depend on the order in which Equipamentos
    // returns them.
    auto ids = supervisor_->Equipamentos();
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
  TZVRDriverRegistry drivers_;
  TBRX_ThreadPtr<TZVRServerEquipamento> supervisor_;
};

// Only devices 1 and 2 get a worker. Device 3 has a model with no driver, device 4 is inactive,
// device 5 has model 9, which is deactivated below, and device 6 has model 2, which has no
// registered driver. The driver log lines show device 1's own PORTA row (3456) and 3000 for device
// 2, which has no parameter row.
TEST_F(SupervisorTest, StartsOneWorkerPerActiveDeviceOfAModelWithADriver) {
  Equipamento(1, "Entrada 1", 1, 1, 1);
  Equipamento(2, "Totem entrada", 8);
  Equipamento(3, "Modelo 6", 6);        // model without a driver
  Equipamento(4, "Inativo", 1, 0);      // device inactive
  Equipamento(5, "Modelo inativo", 9);  // model inactive (below)
  Equipamento(6, "Saida Henry", 2);     // a model whose driver is not in this registry
  db_->Exec(
      "update ACS_EQUIPMODELO set GEN_SITUACAO_ID = 0 where ID = 9;"
      "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100) values (1, 1, 'PORTA', '3456')");
  // With a 24-hour interval, only the first pass runs during the test.
  Iniciar(24h);
  ASSERT_TRUE(Eventually([&] { return supervisor_->Passagens() >= 1; }));
  EXPECT_EQ(Ids(), (std::vector<qint64>{1, 2}));
  // Each worker got its device's ID (its own parameter row), description, model and debug flag.
  ASSERT_TRUE(Eventually([&] { return Linhas("TZVRTestDriver Entrada 1 modelo=1 debug=1 porta=3456") == 1; }));
  ASSERT_TRUE(Eventually([&] { return Linhas("TZVRTestDriver Totem entrada modelo=8 debug=0 porta=3000") == 1; }));
  EXPECT_EQ(Linhas("Iniciando serviço equipamento Entrada 1"), 1);
  EXPECT_EQ(Linhas("Iniciando serviço equipamento Totem entrada"), 1);
  // Exactly two "Iniciando" lines prove that no start was logged for any skipped device.
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_LOG where TX_LOG like 'Iniciando%'").toInt(), 2);
}

TEST_F(SupervisorTest, Stop_WakesTheLongSleep_AndJoinsEveryWorkerAtOnce) {
  // Odd IDs get model 1 and even IDs get model 8, so both drivers run side by side.
  for (int i = 1; i <= 4; ++i) Equipamento(i, QStringLiteral("Cancela %1").arg(i), i % 2 ? 1 : 8);
  Iniciar(24h);
  ASSERT_TRUE(Eventually(
      [&] { return supervisor_->Passagens() >= 1 && Linhas("Iniciando serviço equipamento Cancela 4") == 1; }));
  const auto before = std::chrono::steady_clock::now();
  supervisor_.reset();  // terminate, wake the 24-hour sleep, stop and join the workers
  // The reset must finish in under a second despite the 24-hour interval, so the supervisor's
  // sleep has to be woken rather than waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Linhas(QStringLiteral("Encerrando serviço equipamento Cancela %1").arg(i)), 1);
}

// The 100 ms interval lets passes come often. Device 2 appears between passes and is started.
// Device 1 is deactivated, yet it keeps its worker and is never restarted, which the single start
// line for each device confirms after two further passes.
TEST_F(SupervisorTest, DeviceAddedLater_IsStartedAtTheNextPass_OthersKeepTheirWorker) {
  Equipamento(1, "Entrada 1", 1);
  Iniciar(100ms);
  ASSERT_TRUE(Eventually([&] { return supervisor_->Passagens() >= 1; }));
  EXPECT_EQ(Ids(), (std::vector<qint64>{1}));
  Equipamento(2, "Entrada 2", 1);
  db_->Exec("update ACS_EQUIPAMENTO set GEN_SITUACAO_ID = 0 where ID = 1");  // deactivated: keeps its worker
  ASSERT_TRUE(Eventually([&] { return Ids() == std::vector<qint64>{1, 2}; }));
  const int passes = supervisor_->Passagens();
  ASSERT_TRUE(Eventually([&] { return supervisor_->Passagens() >= passes + 2; }));
  EXPECT_EQ(Ids(), (std::vector<qint64>{1, 2}));
  EXPECT_EQ(Linhas("Iniciando serviço equipamento Entrada 1"), 1);
  EXPECT_EQ(Linhas("Iniciando serviço equipamento Entrada 2"), 1);
}

// Device 1's PORTA value "abc" is invalid, and device 2's model-4 factory throws. Both failures
// are logged, and the devices are skipped while 3 and 4 start. The checks use GE because each 100
// ms pass tries the failing devices again and may log again.
TEST_F(SupervisorTest, DeviceThatCannotStart_IsLoggedSkippedAndTriedAgain) {
  Equipamento(1, "Parametro ruim", 1);
  Equipamento(2, "Sem conexao", 4);
  Equipamento(3, "Entrada boa", 1);
  Equipamento(4, "Totem bom", 8);
  db_->Exec("insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100) values (1, 1, 'PORTA', 'abc')");
  Iniciar(100ms);
  ASSERT_TRUE(Eventually([&] { return supervisor_->Passagens() >= 1; }));
  EXPECT_EQ(Ids(), (std::vector<qint64>{3, 4}));
  EXPECT_GE(Linhas("Falha ao iniciar serviço equipamento Parametro ruim: Parâmetro PORTA inválido: abc"), 1);
  EXPECT_GE(Linhas("Falha ao iniciar serviço equipamento Sem conexao: Conexão recusada pelo servidor"), 1);
  // Mended parameter: the next pass starts the device.
  db_->Exec("update ACS_EQUIP_PARAMS set PR_CHAR_100 = '4000' where ID = 1");
  ASSERT_TRUE(Eventually([&] { return Ids() == std::vector<qint64>{1, 3, 4}; }));
  EXPECT_TRUE(Eventually([&] { return Linhas("TZVRTestDriver Parametro ruim modelo=1 debug=0 porta=4000") == 1; }));
}

TEST_F(SupervisorTest, FailedDeviceQuery_IsLoggedAndReadAgainAtTheNextPass) {
  // With the table gone, the device query fails on every pass until the table exists again.
  db_->Exec("drop table ACS_EQUIPAMENTO");
  Iniciar(100ms);
  ASSERT_TRUE(Eventually([&] { return supervisor_->Passagens() >= 1; }));
  EXPECT_GE(db_->Scalar("select count(*) from SYS_LOG where TX_LOG like 'Falha ao carregar equipamentos: %'").toInt(),
            1);
  db_->Exec(
      "create table ACS_EQUIPAMENTO (ID BIGINT NOT NULL PRIMARY KEY, DE_EQUIPAMENTO VARCHAR(100), FL_DEBUG "
      "SMALLINT DEFAULT 0, ACS_EQUIPMODELO_ID INTEGER, GEN_SITUACAO_ID INTEGER DEFAULT 1)");
  Equipamento(7, "Depois da falha", 1);
  EXPECT_TRUE(Eventually([&] { return Ids() == std::vector<qint64>{7}; }));
}

// All three failures are logged once each, and the worker is not ended by them. Only the reset
// logs its single "Encerrando" line.
TEST_F(SupervisorTest, WorkerFailingItsPasses_LogsEachFailureAndGoesOn) {
  Equipamento(1, "Com defeito", 5);
  Iniciar(24h);
  ASSERT_TRUE(Eventually([&] { return Linhas("Falha no passo 3") == 1; }));
  EXPECT_EQ(Linhas("Falha no passo 1"), 1);
  EXPECT_EQ(Linhas("Falha no passo 2"), 1);
  EXPECT_EQ(Linhas("Encerrando serviço equipamento Com defeito"), 0);
  supervisor_.reset();
  EXPECT_EQ(Linhas("Encerrando serviço equipamento Com defeito"), 1);
}

}  // namespace
