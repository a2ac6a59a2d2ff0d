// The real ZelvorSRV stopped while its database stalls: the program runs with a Henry entry
// controller (the simulator) and reaches the Firebird car park through the fault proxy, which stops
// forwarding anything while a read is being decided. SIGTERM still ends it within 3 s.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <thread>

#include "server/equipment/henry/HenryMessages.h"
#include "tests/domain/AccessFixture.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/server/support/Wait.h"
#include "tools/sim/henry/HenrySimulator.h"
#include "tools/sim/proxy/FaultProxy.h"

namespace {

using namespace std::chrono_literals;
using Kind = HenrySimulator::Received::Kind;

const QString kSrv = QStringLiteral(ZELVOR_SRV_BIN);
const QString kHora = QStringLiteral("12/05/2024 10:20:30");

TEST(ServiceDatabaseStallTest, SigtermEndsTheServerWithinThreeSecondsWhileTheDatabaseStalls) {
  access_fixture::AccessDatabase base("srv_banco_parado");
  base.SeedStandard();
  HenrySimulator sim;
  const quint16 portaSim = sim.Start(0);
  base.Exec(
      "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
      "(1, 'Cancela de entrada', 0, 1, 1)");
  const std::pair<const char*, int> inteiros[] = {
      {"NU_PORTA", portaSim}, {"TP_EXPEDIDORACESSO", 2}, {"NU_LEITORAACESSO", 3}, {"NU_LEITORACREDENCIADO", 4}};
  for (const auto& [chave, valor] : inteiros) {
    base.Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                {{"ACS_EQUIP_ID", 1}, {"MM_PARAM", chave}, {"PR_INT", valor}});
  }
  base.Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
              {{"ACS_EQUIP_ID", 1}, {"MM_PARAM", "NU_IPEQUIPAMENTO"}, {"PR_CHAR_100", "127.0.0.1"}});

  FaultProxy proxy;
  ServerFolder folder;
  folder.DatabaseIni(&base.db, proxy.Start("127.0.0.1", 3050));  // the default time limit: 10 s
  QProcess srv;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZELVOR_SUPERVISOR_INTERVAL_MS", "300");  // the supervisor reads the devices all along
  srv.setProcessEnvironment(env);
  srv.start(folder.Instalar(kSrv), {"--run"});
  ASSERT_TRUE(srv.waitForStarted());

  // The gate works: a ticket is released and its entry recorded.
  ASSERT_TRUE(sim.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 20s))
      << srv.readAllStandardError().toStdString();
  sim.SendRequest("07", henry::kTipoAcesso, "880000000001", kHora, 3);
  ASSERT_TRUE(sim.WaitForReceived([](const auto& r) { return r.kind == Kind::Release; }, 10s));
  ASSERT_TRUE(Eventually([&] { return base.Scalar("select count(*) from VUVAV_MOVTO") == "1"; }));

  // The database stalls while the next read is being decided.
  proxy.SetMode(FaultProxy::Mode::BlackHole);
  sim.SendRequest("07", henry::kTipoAcesso, "880000000002", kHora, 3);
  std::this_thread::sleep_for(1s);

  QElapsedTimer relogio;
  relogio.start();
  ::kill(static_cast<pid_t>(srv.processId()), SIGTERM);
  ASSERT_TRUE(srv.waitForFinished(10000));
  EXPECT_LT(relogio.elapsed(), 3000);
  EXPECT_EQ(srv.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(srv.exitCode(), 0) << srv.readAllStandardError().toStdString();

  // Nothing was released for the read the stalled database could not decide, and nothing recorded.
  proxy.SetMode(FaultProxy::Mode::Pass);
  int liberacoes = 0;
  for (const auto& r : sim.ReceivedFrames()) liberacoes += r.kind == Kind::Release ? 1 : 0;
  EXPECT_EQ(liberacoes, 1);
  EXPECT_EQ(base.Scalar("select count(*) from VUVAV_MOVTO"), "1");
}

}  // namespace
