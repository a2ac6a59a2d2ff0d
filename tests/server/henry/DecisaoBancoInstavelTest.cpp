// The access decision when the database blinks or stalls: the real Henry worker against the
// controller simulator, its database connections through the fault proxy to the real Firebird
// server. The gates come back on their own, are told within the time limit while the database does
// not answer, and every release has its movement, none doubled.

#include <QElapsedTimer>

#include "platform/sql/SqlConnectionWatchdog.h"
#include "tests/server/henry/DecisaoFixture.h"
#include "tests/server/support/DatabaseFaults.h"
#include "tools/sim/proxy/FaultProxy.h"

namespace decisao {
namespace {

using ProxyMode = FaultProxy::Mode;

/// The time limit of every database call in these cases.
constexpr int kLimiteMs = 1500;
/// What an answer may take beyond what the case waits for, on a busy machine.
constexpr int kFolgaMs = 1000;
/// The first release after the database answers again comes within this.
constexpr int kRecuperacaoMs = 2000;

/// Which connections of the decision reach the database through the proxy.
enum class Via { Propria, Principal, Ambas };
const char* Nome(Via via) {
  switch (via) {
    case Via::Propria:
      return "worker's own connection";
    case Via::Principal:
      return "shared main connection";
    case Via::Ambas:
      return "both connections";
  }
  return "";
}

class DecisaoBancoInstavelTest : public DecisaoTest {
 protected:
  void SetUp() override {
    DecisaoTest::SetUp();
    proxy_.Start("127.0.0.1", 3050);
  }
  void TearDown() override {
    worker_.reset();
    App()->Conexao = &db_->Conn();
    principal_.reset();
    proxy_.Stop();
    DecisaoTest::TearDown();
  }

  /// The connector's lines: through the proxy or straight to the server.
  QString Config(bool viaProxy) const {
    return db_->db.ConfigText(viaProxy ? proxy_.Port() : 3050) + "Timeout=" + QString::number(kLimiteMs / 1000.0) +
           "\n";
  }

  /// An entry controller (model 1, tickets at reader 3) whose decision reaches the database as `via` says.
  void Ligar(Via via) {
    principal_ = std::make_unique<TVekDBConnection>(dbtFirebird);
    principal_->LoadConfig(Config(via != Via::Propria));
    principal_->Connect();
    App()->Conexao = principal_.get();
    Iniciar({.modelo = 1});
    ASSERT_FALSE(HasFatalFailure());
    // The worker's clone took the main connection's lines; its own connection goes its own way.
    const QString propria = Config(via != Via::Principal);
    worker_->NoTrabalhador([&](HenryObservado& w) {
      w.Conexao().LoadConfig(propria);
      w.Conexao().Connect();
    });
  }

  /// Presents a new ticket at the ticket reader and waits for the controller's answer (clock sets
  /// left out): a release, a display text, or nothing (Kind::Other) within `espera`; then until the
  /// worker is done with the request (committed or rolled back). After a failed request the worker
  /// drops the link; the read waits until it is up again.
  HenrySimulator::Received Ler(std::chrono::milliseconds espera = 10s) {
    EXPECT_TRUE(Eventually([&] { return sim_.Connected(); }, 10s));
    const QString ticket = "88" + NovoTicket().right(10);
    const size_t antes = sim_.ReceivedFrames().size();
    const int conexoes = sim_.Connections();
    const int concluidas = worker_->Concluidas();
    QElapsedTimer relogio;
    relogio.start();
    sim_.SendRequest(kIndice, henry::kTipoAcesso, ticket, kHoraEquipamento, 3);
    HenrySimulator::Received resposta;
    Eventually(
        [&] {
          const auto todos = sim_.ReceivedFrames();
          for (size_t i = antes; i < todos.size(); ++i) {
            if (todos[i].kind == Kind::Clock) continue;
            resposta = todos[i];
            return true;
          }
          return false;
        },
        espera);
    tempoResposta_ = relogio.elapsed();
    if (resposta.kind == Kind::Release) ++liberacoes_;
    EXPECT_TRUE(Eventually([&] { return worker_->Concluidas() > concluidas; }, 10s));
    if (resposta.message == "ERRO ONLINE ZELVORSRV") {
      EXPECT_TRUE(sim_.WaitForConnections(conexoes + 1, 10s));
    }
    return resposta;
  }
  /// A read with the time it took to be answered.
  std::pair<HenrySimulator::Received, qint64> LerCronometrado() {
    auto r = Ler();
    return {r, tempoResposta_};
  }

  /// Reads until one is released, `leituras` at the most; the time from now to that release.
  qint64 TempoAteLiberar(int leituras = 20) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < leituras; ++i) {
      const qint64 inicio = t.elapsed();
      const auto r = Ler();
      if (r.kind == Kind::Release) return inicio + tempoResposta_;
      EXPECT_TRUE(r.message == "DB DESCONECTADO" || r.message == "ERRO ONLINE ZELVORSRV") << r.text.toStdString();
    }
    ADD_FAILURE() << "no release after the database came back";
    return t.elapsed();
  }

  /// Every release made one movement, and no ticket has two.
  void ConferirLinhas() {
    EXPECT_EQ(Movtos(), liberacoes_);
    EXPECT_EQ(Contar("select count(distinct NU_SMARTCARD) from VUVAV_MOVTO"), liberacoes_);
  }

  static bool Recusada(const HenrySimulator::Received& r) {
    return r.message == "DB DESCONECTADO" || r.message == "ERRO ONLINE ZELVORSRV";
  }

  FaultProxy proxy_;
  std::unique_ptr<TVekDBConnection> principal_;
  int liberacoes_ = 0;
  qint64 tempoResposta_ = 0;  // of the last read
};

TEST_P(DecisaoBancoInstavelTest, AfterAResetOrAnOutageTheFirstReleaseComesWithinTwoSeconds) {
  for (const DatabaseFault& falha : DatabaseBlinks()) {
    for (Via via : {Via::Propria, Via::Principal, Via::Ambas}) {
      SCOPED_TRACE(std::string(falha.nome) + " on the " + Nome(via));
      Limpar();
      liberacoes_ = 0;
      Ligar(via);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_EQ(Ler().kind, Kind::Release);
      const int sessoes = proxy_.Accepted();
      falha.aplicar(proxy_);
      if (falha.foraDoAr) {
        // While the database is away every read is refused, none released or denied; once a
        // request has found it away, the controller is told so.
        const auto primeira = Ler();
        EXPECT_TRUE(Recusada(primeira)) << primeira.text.toStdString();
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Ler().message, "DB DESCONECTADO");
        proxy_.SetMode(ProxyMode::Pass);
      }
      // After a reset the database answers all along: the very next read is released.
      EXPECT_LT(TempoAteLiberar(falha.foraDoAr ? 20 : 1), kRecuperacaoMs);
      EXPECT_GT(proxy_.Accepted(), sessoes) << "on fresh sessions";
      EXPECT_EQ(Ler().kind, Kind::Release);
      ConferirLinhas();
    }
  }
}

TEST_P(DecisaoBancoInstavelTest, ADatabaseBackEndsTheGatesPauseEarly) {
  // At the real pace the gate pauses 5 s after telling the controller that the database is away; a
  // database back within the pause is not kept waiting for its end.
  TClock::SetScale(1.0);
  Ligar(Via::Ambas);
  ASSERT_FALSE(HasFatalFailure());
  proxy_.SetMode(ProxyMode::Cut);
  const int concluidas = worker_->Concluidas();
  sim_.SendRequest(kIndice, henry::kTipoAcesso, "88" + NovoTicket().right(10), kHoraEquipamento, 3);
  ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.message == "DB DESCONECTADO"; }, 5s));
  std::this_thread::sleep_for(1s);
  proxy_.SetMode(ProxyMode::Pass);
  QElapsedTimer relogio;
  relogio.start();
  EXPECT_TRUE(Eventually([&] { return worker_->Concluidas() > concluidas; }, 5s));
  EXPECT_EQ(Ler().kind, Kind::Release);
  EXPECT_LT(relogio.elapsed(), kRecuperacaoMs);
  ConferirLinhas();
}

TEST_P(DecisaoBancoInstavelTest, AStalledDatabaseIsToldWithinTheLimitAndServesAgainWhenItAnswers) {
  Ligar(Via::Ambas);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Ler().kind, Kind::Release);
  proxy_.SetMode(ProxyMode::BlackHole);
  // Each read is answered within the limit, however long the stall.
  for (int i = 0; i < 3; ++i) {
    const auto [resposta, ms] = LerCronometrado();
    EXPECT_EQ(resposta.message, "DB DESCONECTADO") << resposta.text.toStdString();
    EXPECT_LT(ms, kLimiteMs + kFolgaMs) << "read " << i;
  }
  proxy_.SetMode(ProxyMode::Pass);
  EXPECT_LT(TempoAteLiberar(), kRecuperacaoMs);
  ConferirLinhas();
}

TEST_P(DecisaoBancoInstavelTest, ALookupTheDatabaseFailsTakesTheFailurePathNeverADenial) {
  // A release-only controller first asks whether the ticket has an open movement: with the main
  // connection away, that is a failure, not "no movement" ("SEM ACESSO DE ENTRADA").
  principal_ = std::make_unique<TVekDBConnection>(dbtFirebird);
  principal_->LoadConfig(Config(true));
  principal_->Connect();
  App()->Conexao = principal_.get();
  Iniciar({.modelo = 7});
  ASSERT_FALSE(HasFatalFailure());
  worker_->NoTrabalhador([&](HenryObservado& w) {
    w.Conexao().LoadConfig(Config(false));
    w.Conexao().Connect();
  });
  const QString ticket = "88" + NovoTicket().right(10);
  const TDateTime agora = db_->Now();
  const QString movto = db_->AddMovto({.numero = ticket, .entrada = agora.AddMinutes(-30)});
  proxy_.SetMode(ProxyMode::Cut);
  ConferirResposta(Enviar(ticket, 3, 1), Mensagem("ERRO ONLINE ZELVORSRV"), "01");
  EXPECT_TRUE(db_->Movto(movto, "DH_LIBERADO").isEmpty());
  proxy_.SetMode(ProxyMode::Pass);
  ASSERT_TRUE(sim_.WaitForConnections(2, 10s));
  ConferirResposta(Enviar(ticket, 3, 1), Liberacao());
  EXPECT_FALSE(db_->Movto(movto, "DH_LIBERADO").isEmpty());
}

}  // namespace
// The faults are played by a proxy in front of the Firebird server.
INSTANTIATE_TEST_SUITE_P(Firebird, DecisaoBancoInstavelTest, testing::Values(TestDatabase::Kind::Firebird),
                         DatabaseKindName);

}  // namespace decisao
