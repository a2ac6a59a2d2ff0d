// The data-access layer when the database blinks, stalls or ends a session: against the real
// Firebird server, through the fault proxy. A lost session is never used again and the next use
// opens a fresh one; every call ends within the time limit; a fetch that fails raises.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <barrier>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "platform/sql/SqlConnection.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/proxy/FaultProxy.h"

namespace {

using namespace std::chrono_literals;
using Mode = FaultProxy::Mode;

/// The time limit of the cases that wait for it.
constexpr auto kLimite = 1500ms;
/// What a failure that must come at once may take on a busy machine.
constexpr qint64 kAtOnceMs = 700;

template <class Pred>
bool Eventually(Pred done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class SqlRecoveryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "sql_recovery");
    db_->Exec("recreate table RECOVERY_ROW (ID integer not null primary key, TX varchar(20))");
  }
  static void TearDownTestSuite() { db_.reset(); }

  void SetUp() override {
    proxy_.Start("127.0.0.1", 3050);
    db_->Exec("delete from RECOVERY_ROW");
  }
  void TearDown() override {
    conn_.reset();
    proxy_.Stop();
    TSqlWatchdog::Resume();
  }

  /// A logical connection to the test database through the proxy.
  TSQLConnection& Conectar(std::chrono::milliseconds limite = kLimite) {
    TSQLConnectionSettings s;
    s.Driver = "QIBASE";
    s.HostName = "127.0.0.1";
    s.DatabaseName = db_->Path();
    s.UserName = "SYSDBA";
    s.Password = TestDatabase::FirebirdPassword();
    s.CharSet = "UTF8";
    s.Params = {"port=" + QString::number(proxy_.Port())};
    s.TimeLimit = limite;
    conn_ = std::make_unique<TSQLConnection>(s);
    conn_->Open();
    return *conn_;
  }

  /// The number of rows, read in a transaction of its own on `conn`.
  static int Linhas(TSQLConnection& conn) {
    TSQLTransaction tr(&conn);
    TSQLQuery q(&conn, &tr);
    q.SetSQL("select count(*) as N from RECOVERY_ROW");
    q.Open();
    const int n = q.FieldByName("N").AsInteger();
    tr.Commit();
    return n;
  }
  static void Inserir(TSQLQuery& q, int id) {
    q.SetSQL("insert into RECOVERY_ROW (ID, TX) values (:ID, 'x')");
    q.ParamByName("ID").SetAsInteger(id);
    q.ExecSQL();
  }
  static qint64 Duracao(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return t.elapsed();
  }

  static std::unique_ptr<TestDatabase> db_;
  FaultProxy proxy_;
  std::unique_ptr<TSQLConnection> conn_;
};

std::unique_ptr<TestDatabase> SqlRecoveryTest::db_;

TEST_F(SqlRecoveryTest, ASessionLostWhileIdleIsReplacedAtItsNextUse) {
  struct Caso {
    const char* nome;
    std::function<void(FaultProxy&)> falha;
  };
  const Caso casos[] = {
      {"reset of the link", [](FaultProxy& p) { p.Reset(); }},
      {"server away and back",
       [](FaultProxy& p) {
         p.SetMode(Mode::Cut);
         p.SetMode(Mode::Pass);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TSQLConnection& conn = Conectar();
    ASSERT_EQ(Linhas(conn), 0);
    const int sessoes = proxy_.Accepted();
    c.falha(proxy_);
    // The pooled session is dead; the transaction starts on a fresh one, without an error.
    EXPECT_EQ(Linhas(conn), 0);
    EXPECT_EQ(proxy_.Accepted(), sessoes + 1);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(Linhas(conn), 0);
    EXPECT_EQ(proxy_.Accepted(), sessoes + 1) << "the fresh session is pooled in turn";
  }
}

TEST_F(SqlRecoveryTest, ATransactionLostWithItsSessionFailsAndKeepsNothing) {
  TSQLConnection& conn = Conectar();
  {
    TSQLTransaction tr(&conn);
    TSQLQuery q(&conn, &tr);
    Inserir(q, 1);
    proxy_.Reset();
    EXPECT_THROW(Inserir(q, 2), EDatabaseConnectionLost);
    EXPECT_FALSE(conn.Connected());
    EXPECT_THROW(tr.Commit(), EDatabaseConnectionLost);
    EXPECT_FALSE(tr.Active());
  }
  {
    TSQLTransaction tr(&conn);
    TSQLQuery q(&conn, &tr);
    Inserir(q, 3);
    proxy_.Reset();
    EXPECT_THROW(Inserir(q, 4), EDatabaseConnectionLost);
    EXPECT_NO_THROW(tr.Rollback()) << "the server rolls back what went with the session";
  }
  EXPECT_EQ(Linhas(conn), 0);
  EXPECT_TRUE(conn.Connected());
  TSQLTransaction tr(&conn);
  TSQLQuery q(&conn, &tr);
  Inserir(q, 5);
  tr.Commit();
  EXPECT_EQ(db_->Scalar("select count(*) from RECOVERY_ROW where ID = 5"), "1");
}

TEST_F(SqlRecoveryTest, AnOutageFailsAtOnceAndTheFirstUseAfterItWorks) {
  TSQLConnection& conn = Conectar();
  proxy_.SetMode(Mode::Cut);
  for (int i = 0; i < 2; ++i) {
    // The pooled session first, then a fresh one that the server refuses.
    const qint64 ms = Duracao([&] { EXPECT_THROW(Linhas(conn), EDatabaseConnectionLost); });
    EXPECT_LT(ms, kAtOnceMs);
    EXPECT_FALSE(conn.Connected());
  }
  proxy_.SetMode(Mode::Pass);
  int linhas = -1;
  const qint64 ms = Duracao([&] { linhas = Linhas(conn); });
  EXPECT_EQ(linhas, 0);
  EXPECT_LT(ms, 2000) << "the first use after the outage must find the database";
  EXPECT_TRUE(conn.Connected());
}

TEST_F(SqlRecoveryTest, AStalledDatabaseFailsEveryCallWithinTheLimit) {
  TSQLConnection& conn = Conectar();
  TSQLTransaction tr(&conn);
  TSQLQuery q(&conn, &tr);
  Inserir(q, 1);
  proxy_.SetMode(Mode::BlackHole);

  // A statement of a running transaction: cut at the limit.
  QString mensagem;
  qint64 ms = Duracao([&] {
    try {
      Inserir(q, 2);
    } catch (const EDatabaseConnectionLost& e) {
      mensagem = e.Message();
    }
  });
  EXPECT_EQ(mensagem, "The database did not answer within 1.5 s");
  EXPECT_GE(ms, 1400);
  EXPECT_LT(ms, 1500 + kAtOnceMs);
  EXPECT_NO_THROW(tr.Rollback());

  // A new session gets a brief chance only, the database having just failed to answer; while its
  // attach still waits, no other is started.
  ms = Duracao([&] { EXPECT_THROW(Linhas(conn), EDatabaseConnectionLost); });
  EXPECT_LT(ms, 300 + kAtOnceMs);
  EXPECT_EQ(TSQLConnection::HangingOpens(), 1);
  const int conexoes = proxy_.Accepted();
  ms = Duracao([&] { EXPECT_THROW(Linhas(conn), EDatabaseConnectionLost); });
  EXPECT_LT(ms, kAtOnceMs);
  EXPECT_EQ(proxy_.Accepted(), conexoes);

  // Leaving the stall ends the waiting attach; the next use works and nothing was kept.
  proxy_.SetMode(Mode::Pass);
  EXPECT_TRUE(Eventually([] { return TSQLConnection::HangingOpens() == 0; }));
  // The first attach after the stall still has the brief chance only; on a busy machine it may miss it.
  EXPECT_TRUE(Eventually([&] {
    try {
      return Linhas(conn) == 0;
    } catch (const EDatabaseConnectionLost&) {
      return false;
    }
  }));
}

TEST_F(SqlRecoveryTest, AStallAtTheFirstAttachIsGivenUpAtTheLimit) {
  proxy_.SetMode(Mode::BlackHole);
  qint64 ms = Duracao([&] { EXPECT_THROW(Conectar(), EDatabaseConnectionLost); });
  EXPECT_GE(ms, 1400);
  EXPECT_LT(ms, 1500 + kAtOnceMs);
  ms = Duracao([&] { EXPECT_THROW(Conectar(), EDatabaseConnectionLost); });
  EXPECT_LT(ms, kAtOnceMs);
  proxy_.SetMode(Mode::Pass);
  EXPECT_TRUE(Eventually([] { return TSQLConnection::HangingOpens() == 0; }));
  EXPECT_EQ(Linhas(Conectar()), 0);
}

TEST_F(SqlRecoveryTest, TheStopEndsEveryCallWithinItsGrace) {
  TSQLConnection& conn = Conectar(30s);
  std::atomic<bool> comecou{false};
  auto bloqueada = std::async(std::launch::async, [&] {
    TSQLConnection outra(conn.Settings());
    outra.Open();
    proxy_.SetMode(Mode::BlackHole);
    comecou = true;
    try {
      Linhas(outra);
    } catch (const EDatabaseConnectionLost&) {
      return true;
    }
    return false;
  });
  ASSERT_TRUE(Eventually([&] { return comecou.load(); }));
  std::this_thread::sleep_for(200ms);
  QElapsedTimer t;
  t.start();
  TSQLConnection::StopCalls(300ms);
  ASSERT_EQ(bloqueada.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(bloqueada.get());
  EXPECT_LT(t.elapsed(), 300 + kAtOnceMs);
  // Once stopped, a call that would wait fails at once.
  const qint64 ms = Duracao([&] { EXPECT_THROW(Linhas(conn), EDatabaseConnectionLost); });
  EXPECT_LT(ms, kAtOnceMs);
}

// Every kind of call a stop makes, on threads of their own at once, with every call due as it
// starts: the link is cut under the call at any point of it, also while its session is being closed.
// Each ends at once with the connection lost, whatever the timing, round after round.
TEST_F(SqlRecoveryTest, EveryCallOfAStopOnAStalledDatabaseEndsAtOnce) {
  enum class Chamada { Rollback, Commit, Consulta, Fechamento };
  const Chamada chamadas[] = {Chamada::Rollback, Chamada::Commit, Chamada::Consulta, Chamada::Fechamento};
  const TSQLConnectionSettings ajustes = Conectar().Settings();
  for (int rodada = 0; rodada < 10; ++rodada) {
    SCOPED_TRACE(rodada);
    proxy_.SetMode(Mode::Pass);
    TSqlWatchdog::Resume();
    std::barrier parado(static_cast<std::ptrdiff_t>(std::size(chamadas)) + 1);
    std::vector<std::future<qint64>> fins;
    for (const Chamada chamada : chamadas) {
      fins.push_back(std::async(std::launch::async, [&, chamada] {
        auto conn = std::make_unique<TSQLConnection>(ajustes);
        auto tr = std::make_unique<TSQLTransaction>(conn.get());
        TSQLQuery q(conn.get(), tr.get());
        // The first attach after a stall has a brief chance only; on a busy machine it may miss it.
        QString erro;
        Eventually([&] {
          try {
            Inserir(q, 1000 * rodada + static_cast<int>(chamada));
            erro.clear();
            return true;
          } catch (const std::exception& e) {
            erro = ExceptionMessage(e);
            return false;
          }
        });
        parado.arrive_and_wait();  // the link stalls and the stop begins
        parado.arrive_and_wait();
        if (!erro.isEmpty()) throw Exception("the transaction did not begin: " + erro);
        return Duracao([&] {
          try {
            switch (chamada) {
              case Chamada::Rollback:
                tr->Rollback();
                break;
              case Chamada::Commit:
                tr->Commit();
                break;
              case Chamada::Consulta:
                Inserir(q, 1000 * rodada + 99);
                break;
              case Chamada::Fechamento:
                break;
            }
          } catch (const EDatabaseConnectionLost&) {
          }
          tr.reset();  // what the transaction still holds is let go, and the session closed
          conn.reset();
        });
      }));
    }
    parado.arrive_and_wait();
    proxy_.SetMode(Mode::BlackHole);
    TSQLConnection::StopCalls(0ms);
    parado.arrive_and_wait();
    for (auto& fim : fins) {
      ASSERT_EQ(fim.wait_for(10s), std::future_status::ready) << "a call of the stop never ended";
      EXPECT_LT(fim.get(), kAtOnceMs);
    }
  }
}

// Sessions opened at the same moment on several threads each have their link cut at their own
// limit: a cut never reaches another session's link.
TEST_F(SqlRecoveryTest, EachSessionIsCutAtItsOwnLimitOnly) {
  const TSQLConnectionSettings ajustes = Conectar().Settings();
  const std::chrono::milliseconds limites[] = {400ms, 1200ms, 700ms, 1800ms, 1000ms, 1500ms};
  std::barrier abertas(static_cast<std::ptrdiff_t>(std::size(limites)) + 1);
  std::vector<std::future<qint64>> fins;
  for (size_t i = 0; i < std::size(limites); ++i) {
    fins.push_back(std::async(std::launch::async, [&, i] {
      TSQLConnectionSettings s = ajustes;
      s.TimeLimit = limites[i];
      TSQLConnection conn(s);
      TSQLTransaction tr(&conn);
      TSQLQuery q(&conn, &tr);
      QString erro;
      try {
        Inserir(q, static_cast<int>(i) + 1);  // every session opens at once
      } catch (const std::exception& e) {
        erro = ExceptionMessage(e);
      }
      abertas.arrive_and_wait();
      abertas.arrive_and_wait();
      if (!erro.isEmpty()) throw Exception("the transaction did not begin: " + erro);
      const qint64 ms = Duracao([&] { EXPECT_THROW(Inserir(q, static_cast<int>(i) + 100), EDatabaseConnectionLost); });
      tr.Rollback();
      return ms;
    }));
  }
  abertas.arrive_and_wait();
  proxy_.SetMode(Mode::BlackHole);
  abertas.arrive_and_wait();
  for (size_t i = 0; i < std::size(limites); ++i) {
    SCOPED_TRACE(limites[i].count());
    const qint64 ms = fins[i].get();
    EXPECT_GE(ms, limites[i].count() - 100);
    EXPECT_LT(ms, limites[i].count() + kAtOnceMs);
  }
}

TEST_F(SqlRecoveryTest, AnAttachmentEndedOnTheServerIsReplaced) {
  TSQLConnection& conn = Conectar();
  TSQLTransaction tr(&conn);
  TSQLQuery q(&conn, &tr);
  Inserir(q, 1);
  // The administrator ends every other attachment of the database.
  db_->Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection");
  EXPECT_THROW(Inserir(q, 2), EDatabaseConnectionLost);
  EXPECT_NO_THROW(tr.Rollback());
  EXPECT_EQ(Linhas(conn), 0);
}

TEST_F(SqlRecoveryTest, AFetchThatFailsRaisesInsteadOfEndingTheRows) {
  TSQLConnection& conn = Conectar();
  TSQLTransaction tr(&conn);
  TSQLQuery q(&conn, &tr);
  // Rows 1 to 399 are fine; the 400th divides by zero while it is fetched.
  q.SetSQL(
      "with recursive n (i) as (select 1 from RDB$DATABASE union all select i + 1 from n where i < 500) "
      "select 1 / (400 - i) as V from n");
  EXPECT_THROW(q.Open(), EDatabaseError);
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_TRUE(conn.Connected()) << "an error of the statement is no lost connection";
  tr.Rollback();
  EXPECT_EQ(Linhas(conn), 0);
}

}  // namespace
