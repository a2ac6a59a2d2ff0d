#pragma once

// ZelvorSRV stopped while its database stalls: the real program runs with one Henry entry controller
// (the simulator) and reaches the Firebird car park through the fault proxy. Once the gate has
// released a ticket, the proxy swallows the link while the next read is being decided, and the
// server gets SIGTERM. Used by the service test and by the benchmark that repeats it under load.

#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <thread>

#include "server/equipment/henry/HenryMessages.h"
#include "tests/domain/AccessFixture.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/server/support/Wait.h"
#include "tests/support/ProcessStacks.h"
#include "tools/sim/henry/HenrySimulator.h"
#include "tools/sim/proxy/FaultProxy.h"

class ServidorBancoParado {
 public:
  /// How one stop went.
  struct Parada {
    /// The gate released the first ticket and recorded its entry before the stall; otherwise
    /// `motivo` says what was missing and nothing below was measured.
    bool pronto = false;
    QString motivo;
    qint64 ms = 0;          // from SIGTERM to the end (or to the wait's end)
    bool terminou = false;  // ended within 10 s
    bool porSinal = false;  // ended by a signal (a crash)
    int codigo = -1;        // exit code, or the signal
    QString erros;          // what the server wrote on standard error
    QString oQueFazia;      // its threads' stacks, when it ran past the limit or crashed
    int liberacoes = 0;     // releases the controller got in all
  };

  static constexpr int kLimiteMs = 3000;

  /// Points `base` (seeded) at a Henry simulator of its own as the active entry gate 1.
  explicit ServidorBancoParado(access_fixture::AccessDatabase& base) : base_(base) {
    portaSim_ = sim_.Start(0);
    base.Exec(
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(1, 'Cancela de entrada', 0, 1, 1)");
    const std::pair<const char*, int> inteiros[] = {
        {"NU_PORTA", portaSim_}, {"TP_EXPEDIDORACESSO", 2}, {"NU_LEITORAACESSO", 3}, {"NU_LEITORACREDENCIADO", 4}};
    for (const auto& [chave, valor] : inteiros) {
      base.Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", 1}, {"MM_PARAM", chave}, {"PR_INT", valor}});
    }
    base.Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                {{"ACS_EQUIP_ID", 1}, {"MM_PARAM", "NU_IPEQUIPAMENTO"}, {"PR_CHAR_100", "127.0.0.1"}});
    folder_.DatabaseIni(&base.db, proxy_.Start("127.0.0.1", 3050));  // the default time limit: 10 s
    programa_ = folder_.Instalar(QStringLiteral(ZELVOR_SRV_BIN));
  }

  /// Runs the server, has the gate release `primeiro`, stalls the database while `segundo` is being
  /// decided and stops the server. The proxy forwards again afterwards.
  Parada PararDuranteUmaLeitura(const QString& primeiro, const QString& segundo) {
    using namespace std::chrono_literals;
    using Kind = HenrySimulator::Received::Kind;
    Parada p;
    proxy_.SetMode(FaultProxy::Mode::Pass);
    sim_.Start(portaSim_);  // a new run: what the controller saw before is forgotten
    const QString movimentos = base_.Scalar("select count(*) from VUVAV_MOVTO");
    QProcess srv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELVOR_SUPERVISOR_INTERVAL_MS", "300");  // the supervisor reads the devices all along
    srv.setProcessEnvironment(env);
    srv.setWorkingDirectory(folder_.Root());
    process_stacks::AllowCore(srv);
    srv.start(programa_, {"--run"});
    if (!srv.waitForStarted()) {
      p.motivo = "the server did not start: " + srv.errorString();
      return p;
    }
    // The gate works: a ticket is released and its entry recorded.
    if (!sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 20s)) {
      p.motivo = "the server set no clock";
    } else {
      sim_.SendRequest("07", henry::kTipoAcesso, primeiro, kHora, 3);
      if (!sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Release; }, 10s))
        p.motivo = "the first ticket was not released";
      else if (!Eventually([&] { return base_.Scalar("select count(*) from VUVAV_MOVTO") != movimentos; }))
        p.motivo = "the first entry was not recorded";
      else
        p.pronto = true;
    }
    if (p.pronto) {
      // The database stalls while the next read is being decided.
      proxy_.SetMode(FaultProxy::Mode::BlackHole);
      sim_.SendRequest("07", henry::kTipoAcesso, segundo, kHora, 3);
      std::this_thread::sleep_for(1s);
    }
    QElapsedTimer relogio;
    relogio.start();
    ::kill(static_cast<pid_t>(srv.processId()), SIGTERM);
    // Still running at its limit: what it is doing is read there (gdb holds it for a moment), and it
    // is given until 10 s in all to end.
    if (!srv.waitForFinished(kLimiteMs)) p.oQueFazia = process_stacks::OfRunning(srv.processId());
    p.terminou =
        srv.state() == QProcess::NotRunning || srv.waitForFinished(std::max<qint64>(0, 10000 - relogio.elapsed()));
    p.ms = relogio.elapsed();
    if (!p.terminou) {
      srv.kill();
      srv.waitForFinished();
    } else {
      p.porSinal = srv.exitStatus() == QProcess::CrashExit;
      p.codigo = srv.exitCode();
      if (p.porSinal) p.oQueFazia = process_stacks::OfCore(programa_, folder_.Root());
    }
    p.erros = QString::fromLocal8Bit(srv.readAllStandardError());
    proxy_.SetMode(FaultProxy::Mode::Pass);
    for (const auto& r : sim_.ReceivedFrames()) p.liberacoes += r.kind == Kind::Release ? 1 : 0;
    return p;
  }

 private:
  static constexpr const char* kHora = "12/05/2024 10:20:30";

  access_fixture::AccessDatabase& base_;
  HenrySimulator sim_;
  quint16 portaSim_ = 0;
  FaultProxy proxy_;
  ServerFolder folder_;
  QString programa_;
};
