// A transaction whose commit, rollback or next beginning fails still ends: rolled back, or its session
// closed, the SQLite writer lock given back, the transaction inactive; its next use begins a fresh
// one. The database itself refuses (see RecusaDoBanco), on Firebird and on SQLite.

#include <gtest/gtest.h>

#include <string>

#include <QElapsedTimer>

#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"
#include "tests/support/DatabaseKinds.h"
#include "tests/support/RecusaDoBanco.h"

namespace {

/// What another writer may take, at most, to store a row: a lock left behind would keep it 10 s.
constexpr qint64 kSemEsperaMs = 5000;

class FimDaTransacao : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    std::unique_ptr<TestDatabase>& base = bases_[static_cast<int>(GetParam())];
    if (base == nullptr) {
      base = std::make_unique<TestDatabase>(GetParam(), "fim_transacao");
      base->Exec("create table T_FIM (ID integer not null primary key, TX varchar(20))");
      recusa_do_banco::Preparar(*base);
    }
    db_ = base.get();
    db_->Exec("delete from T_FIM");
    vek_ = db_->Connect();
    conn_ = vek_->Connection();
  }
  static void TearDownTestSuite() {
    for (auto& base : bases_) base.reset();
  }

  /// A form's transaction: it reads until it writes.
  std::unique_ptr<TSQLTransaction> Transacao() {
    auto tr = std::make_unique<TSQLTransaction>(conn_);
    tr->ReadOnlyUntilWrite = true;
    return tr;
  }
  /// Writes the row `id` in `tr`, without committing.
  void Gravar(TSQLTransaction& tr, int id) {
    TSQLQuery q(conn_, &tr);
    q.SetSQL(QStringLiteral("insert into T_FIM (ID, TX) values (%1, 'x')").arg(id));
    q.ExecSQL();
  }
  /// Another connection stores the row `id` and commits: empty when it did, within the bound.
  std::string OutroGrava(int id) {
    QElapsedTimer relogio;
    relogio.start();
    try {
      db_->Exec(QStringLiteral("insert into T_FIM (ID, TX) values (%1, 'de fora')").arg(id));
    } catch (const std::exception& e) {
      return ExceptionMessage(e).toStdString();
    }
    return relogio.elapsed() < kSemEsperaMs ? std::string() : "waited " + std::to_string(relogio.elapsed()) + " ms";
  }
  std::string Linhas(int id) {
    return db_->Scalar(QStringLiteral("select count(*) from T_FIM where ID = %1").arg(id)).toStdString();
  }

  static inline std::unique_ptr<TestDatabase> bases_[std::size(kDatabaseKinds)];
  TestDatabase* db_ = nullptr;
  std::unique_ptr<TVekDBConnection> vek_;
  TSQLConnection* conn_ = nullptr;
};

struct Fim {
  const char* nome;
  void (TSQLTransaction::*fim)();
};

TEST_P(FimDaTransacao, ACommitTheDatabaseRefuses_EndsTheTransaction_HoldingNothing_AndTheRowIsStoredOnceAfter) {
  const Fim fins[] = {{"Commit", &TSQLTransaction::Commit}, {"CommitRetaining", &TSQLTransaction::CommitRetaining}};
  for (const Fim& caso : fins) {
    SCOPED_TRACE(caso.nome);
    auto tr = Transacao();
    Gravar(*tr, 1);
    recusa_do_banco::RecusarCommit(*tr);

    EXPECT_THROW(((*tr).*caso.fim)(), EDatabaseError);

    EXPECT_FALSE(tr->Active());
    EXPECT_FALSE(tr->Writing());
    EXPECT_EQ(Linhas(1), "0");
    // Nothing of the refused transaction holds the row or the file: another writer stores its key at once.
    EXPECT_EQ(OutroGrava(1), "");
    db_->Exec("delete from T_FIM");
    // The same transaction object begins afresh at its next use and stores the row once.
    Gravar(*tr, 1);
    EXPECT_TRUE(tr->Active());
    tr->Commit();
    EXPECT_EQ(Linhas(1), "1");
    db_->Exec("delete from T_FIM");
  }
}

TEST_P(FimDaTransacao, ARetainingEndWhoseNextTransactionCannotBegin_IsDone_AndLeavesTheTransactionInactive) {
  struct Caso {
    Fim fim;
    const char* guardadas;  // rows of the ended transaction in the database afterwards
  };
  const Caso casos[] = {{{"CommitRetaining", &TSQLTransaction::CommitRetaining}, "1"},
                        {{"RollbackRetaining", &TSQLTransaction::RollbackRetaining}, "0"}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.fim.nome);
    auto tr = Transacao();
    TSQLQuery lidas(conn_, tr.get());
    lidas.SetSQL("select * from T_FIM");
    lidas.Open();
    Gravar(*tr, 1);
    recusa_do_banco::RecusarInicio(*tr);

    EXPECT_NO_THROW(((*tr).*caso.fim.fim)()) << "what was asked for went through";

    EXPECT_FALSE(tr->Active());
    EXPECT_FALSE(tr->Writing());
    EXPECT_TRUE(lidas.Active()) << "a retaining end keeps its queries open";
    EXPECT_EQ(Linhas(1), caso.guardadas);
    EXPECT_EQ(OutroGrava(2), "");
    // The next use begins a fresh transaction, which sees the other writer's row.
    lidas.Close();
    lidas.Open();
    EXPECT_EQ(lidas.RecordCount(), QString(caso.guardadas).toInt() + 1);
    Gravar(*tr, 3);
    tr->CommitRetaining();
    EXPECT_TRUE(tr->Active());
    tr->Rollback();
    EXPECT_EQ(Linhas(3), "1");
    db_->Exec("delete from T_FIM");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FimDaTransacao, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
