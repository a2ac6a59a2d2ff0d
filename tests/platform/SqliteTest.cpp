// What SQLite sessions add to the data-access layer: one writer at a time per database file, writers
// that take the write lock when they begin, lookups that read beside them, work left for after a
// thread's own write, the file that must exist, and the date-time text SQLite's functions use.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"
#include "platform/sql/SqlValue.h"
#include "platform/sql/SqliteSession.h"
#include "platform/sql/SqliteWriterLock.h"

namespace {

using namespace std::chrono_literals;

/// An SQLite file in a temporary folder with one table T (ID, DH), and a connection to it.
class SqliteFile : public testing::Test {
 protected:
  // Makes an empty file before connecting, because the connection refuses a path that does not
  // exist (see MissingFile below); SQLite opens a zero-length file as an empty database, so each
  // test starts with table T and no rows.
  void SetUp() override {
    path_ = dir_.path() + "/carros.db";
    QFile(path_).open(QIODevice::WriteOnly);
    conn_ = std::make_unique<TSQLConnection>(Settings(path_));
    Exec("create table T (ID integer not null primary key, DH datetime)");
  }
  // Every connection in these tests is built here, the fixture's and the extra ones on this or
  // other paths, so only the file name differs between them.
  static TSQLConnectionSettings Settings(const QString& path) {
    TSQLConnectionSettings s;
    s.Driver = SqliteSession::kDriver;
    s.DatabaseName = path;
    return s;
  }
  /// One statement in a writing transaction of its own, committed.
  void Exec(const QString& sql, const QVariant& dh = {}) {
    // The transaction is committed before it goes out of scope, so each call leaves its row
    // visible to any later session or thread.
    TSQLTransaction tr(conn_.get());
    TSQLQuery q(conn_.get(), &tr);
    q.SetSQL(sql);
    // Only statements with a :DH placeholder get the value; for the others the default empty
    // QVariant is not used.
    if (TParam* p = q.FindParam("DH")) p->SetValue(dh);
    q.ExecSQL();
    tr.Commit();
  }
  // The query and its own transaction live in a temporary that is released at the end of this
  // expression, once N has been read.
  int Count() { return Lookup("select count(*) as N from T")->FieldByName("N").AsInteger(); }
  /// A lookup as the connector makes it: a query with a reading transaction of its own, opened.
  std::unique_ptr<TSQLQuery> Lookup(const QString& sql) {
    auto q = std::make_unique<TSQLQuery>(conn_.get());
    auto own = std::make_unique<TSQLTransaction>(conn_.get());
    // The transaction starts as a reader and becomes a writer only at its first write, which the
    // ReaderUntilWrite test checks through Writing().
    own->ReadOnlyUntilWrite = true;
    // The query takes the unique_ptr, so the transaction lives as long as the returned query and
    // is reached later through Transaction().
    q->AdoptTransaction(std::move(own));
    q->SetSQL(sql);
    q->Open();
    return q;
  }
  // Collects column 0 of every row as text, in the order the statement returns them, for the
  // date-time and ordering checks.
  QStringList Texts(const QString& sql) {
    TSQLTransaction tr(conn_.get());
    TSQLQuery q(conn_.get(), &tr);
    q.SetSQL(sql);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.Fields(0).AsString();
    return out;
  }

  /// Folds the write-ahead log back into the file from another connection: 0 when done, 1 when a
  /// read still open kept it from folding all of it.
  int Checkpoint() {
    // Starts at -1, so a failed open, a failed statement or a missing row gives a value distinct
    // from 0 and 1.
    int busy = -1;
    {
      // The inner scope destroys the query and the database handle before removeDatabase, which Qt
      // needs in order to drop the "checkpoint" connection while nothing uses it. TRUNCATE also
      // cuts the -wal file to zero bytes when the fold completes, which the tests check by its
      // size.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "checkpoint");
      db.setDatabaseName(path_);
      QSqlQuery q(db);
      if (db.open() && q.exec("PRAGMA wal_checkpoint(TRUNCATE)") && q.next()) busy = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("checkpoint");
    return busy;
  }

  // Declared before conn_, so members are destroyed in reverse order: the connection closes before
  // the temporary folder and its files are removed.
  QTemporaryDir dir_;
  QString path_;
  std::unique_ptr<TSQLConnection> conn_;
};

// ---------------------------------------------------------------- the writer lock

TEST_F(SqliteFile, WriterLock_SecondWriterWaitsItsTurn) {
  // tomado tells the test that the first thread holds the lock. solto is set while that thread
  // still holds it, just before the lock object dies at the end of the lambda.
  std::promise<void> tomado, solto;
  std::thread primeiro([&] {
    TSqliteWriterLock lock(path_);
    tomado.set_value();
    std::this_thread::sleep_for(150ms);
    solto.set_value();
  });
  tomado.get_future().wait();
  QElapsedTimer relogio;
  relogio.start();
  {
    // Another spelling of the same file is the same lock.
    TSqliteWriterLock lock(dir_.path() + "/../" + QDir(dir_.path()).dirName() + "/carros.db");
    // The second lock's constructor returned only after the first thread let go, and solto was set
    // before that, so it must already be ready.
    EXPECT_EQ(solto.get_future().wait_for(0s), std::future_status::ready) << "both wrote at once";
  }
  // The first thread held the lock for 150 ms after signalling, so at least 100 ms has passed even
  // with timer slack.
  EXPECT_GE(relogio.elapsed(), 100);
  primeiro.join();
}

TEST_F(SqliteFile, WriterLock_WaitRunsOutAfterItsLimit) {
  // The scale is saved and set back at the end, because TClock's setting outlasts this test.
  const double escala = TClock::Scale();
  TClock::SetScale(0.02);  // the 10 s wait takes 200 ms
  std::promise<void> tomado, fim;
  std::thread primeiro([&] {
    TSqliteWriterLock lock(path_);
    tomado.set_value();
    fim.get_future().wait();
  });
  tomado.get_future().wait();
  QElapsedTimer relogio;
  relogio.start();
  // A second lock on the same path from another thread must wait its whole limit, 10 s scaled to
  // about 200 ms, and then throw. The bounds of 150 and 5000 ms check that it both waited and gave
  // up.
  try {
    TSqliteWriterLock lock(path_);
    ADD_FAILURE() << "the lock was taken twice";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith("No turn to write SQLite database ")) << e.what();
    EXPECT_TRUE(e.Message().endsWith("within 10 s: another transaction is still writing it")) << e.what();
  }
  EXPECT_GE(relogio.elapsed(), 150);
  EXPECT_LT(relogio.elapsed(), 5000);
  // fim lets the first thread end and release its lock before the scale is restored.
  fim.set_value();
  primeiro.join();
  TClock::SetScale(escala);
}

// Waiting for a lock this thread already holds could never end, so the second constructor must
// throw; taking under one second, against a 10 s limit, shows it did not wait.
TEST_F(SqliteFile, WriterLock_ThreadWritingAlready_FailsAtOnceInsteadOfWaitingForItself) {
  TSqliteWriterLock lock(path_);
  EXPECT_TRUE(TSqliteWriterLock::HeldByThisThread(path_));
  QElapsedTimer relogio;
  relogio.start();
  EXPECT_THROW(TSqliteWriterLock again(path_), EDatabaseError);
  EXPECT_LT(relogio.elapsed(), 1000);
}

TEST_F(SqliteFile, WorkLeftForAfterTheThreadsWrite_RunsWhenItLetsGoInOrder) {
  QStringList feito;
  TSqliteWriterLock::AfterThisThreadWrites(path_, [&] { feito << "now"; }, "lost");
  EXPECT_EQ(feito, QStringList{"now"}) << "no write in hand: runs at once";
  {
    TSqliteWriterLock lock(path_);
    TSqliteWriterLock::AfterThisThreadWrites(path_, [&] { feito << "a"; }, "lost a");
    TSqliteWriterLock::AfterThisThreadWrites(dir_.path() + "/outro.db", [&] { feito << "other file"; }, "lost");
    TSqliteWriterLock::AfterThisThreadWrites(path_, [&] {
      // Runs with the lock let go: its own write takes it again.
      EXPECT_FALSE(TSqliteWriterLock::HeldByThisThread(path_));
      feito << "b";
    }, "lost b");
    EXPECT_EQ(feito, (QStringList{"now", "other file"}));
  }
  EXPECT_EQ(feito, (QStringList{"now", "other file", "a", "b"}));
}

// The lock objects go into a static vector that is never freed, so no destructor releases them.
// The thread ends holding the lock, its queued work never runs, and only its note reaches standard
// error, followed by a newline.
TEST_F(SqliteFile, WorkLeftByAThreadThatEndsWhileWriting_LeavesItsNoteOnStandardError) {
  testing::internal::CaptureStderr();
  std::thread([&] {
    // Never let go (the lock object is kept for good on purpose): the thread ends holding it.
    static auto* const abandonados = new std::vector<TSqliteWriterLock*>;
    abandonados->push_back(new TSqliteWriterLock(path_));
    TSqliteWriterLock::AfterThisThreadWrites(path_, [] {}, "log row 7 not stored");
  }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "log row 7 not stored\n");
}

// ---------------------------------------------------------------- transactions on SQLite

TEST_F(SqliteFile, Writers_OneAtATimeWithoutABusyError) {
  // Two threads each commit 25 rows with IDs from 1000 and from 2000, so 50 distinct rows are
  // expected when neither ever fails to write.
  constexpr int kPorThread = 25;
  auto escrever = [this](int base) {
    for (int i = 0; i < kPorThread; ++i) {
      TSQLTransaction tr(conn_.get());
      TSQLQuery q(conn_.get(), &tr);
      q.SetSQL("select * from T where ID is null");
      q.Open();  // a read first: a deferred transaction would fail to turn it into a write
      q.Append();
      q.FieldByName("ID").SetAsInteger(base + i);
      q.Post();
      q.ApplyUpdates();
      // Holding the write for a moment widens the window in which the other thread must wait its
      // turn.
      std::this_thread::sleep_for(1ms);
      tr.Commit();
    }
  };
  std::thread a(escrever, 1000), b(escrever, 2000);
  a.join();
  b.join();
  EXPECT_EQ(Count(), 2 * kPorThread);
}

// The lookup has already read when the other session commits row 1. Its later write must still go
// through, leaving both rows in the table.
TEST_F(SqliteFile, LookupThatWritesAfterAnotherWriterCommitted_GoesOnAsAWriter) {
  auto q = Lookup("select * from T where ID is null");
  // Another session writes and commits after the lookup has read.
  std::thread([this] { Exec("insert into T (ID) values (1)"); }).join();
  q->Append();
  q->FieldByName("ID").SetAsInteger(2);
  q->Post();
  EXPECT_NO_THROW(q->ApplyUpdates());
  // The lookup's own transaction, owned by the query, is committed through Transaction().
  q->Transaction()->Commit();
  EXPECT_EQ(Count(), 2);
}

TEST_F(SqliteFile, Lookup_ReadsBesideAWriterInHand) {
  // escrito means the writer has inserted row 5 without committing; lido lets it commit only after
  // the main thread has counted.
  std::promise<void> escrito, lido;
  std::thread escritor([&] {
    TSQLTransaction tr(conn_.get());
    TSQLQuery q(conn_.get(), &tr);
    q.SetSQL("insert into T (ID) values (5)");
    q.ExecSQL();
    escrito.set_value();
    lido.get_future().wait();
    tr.Commit();
  });
  escrito.get_future().wait();
  QElapsedTimer relogio;
  relogio.start();
  // The count must see only committed rows and return quickly, so a reader is not made to wait for
  // the writer's lock.
  EXPECT_EQ(Count(), 0) << "an uncommitted row seen";
  EXPECT_LT(relogio.elapsed(), 1000);
  lido.set_value();
  escritor.join();
  EXPECT_EQ(Count(), 1);
}

TEST_F(SqliteFile, LookupKeptOpen_DoesNotHoldBackTheWriteAheadLog) {
  // One row is committed, the lookup reads it, and rows 2 to 39 are then committed while the
  // lookup stays open.
  Exec("insert into T (ID) values (1)");
  // A record read once and kept for the life of the program, as the server keeps its company.
  auto empresa = Lookup("select * from T");
  for (int i = 2; i < 40; ++i) Exec(QStringLiteral("insert into T (ID) values (%1)").arg(i));

  // A checkpoint folds the whole log back into the database: nobody still reads an older state.
  EXPECT_EQ(Checkpoint(), 0);
  // The lookup stays active with the single row it fetched before the later inserts, yet it must
  // not keep the checkpoint from folding the whole log.
  EXPECT_EQ(QFileInfo(path_ + "-wal").size(), 0);
  EXPECT_TRUE(empresa->Active());
  EXPECT_EQ(empresa->RecordCount(), 1);
}

TEST_F(SqliteFile, ColumnDefinitionsReadForTheControls_LeaveNoReadOpen) {
  Exec("insert into T (ID) values (1)");
  auto registro = Lookup("select * from T");
  // Two field definitions: ID and DH.
  ASSERT_EQ(registro->FieldDefs().size(), 2u);
  // Reads the column definitions again; afterwards the query's transaction must be inactive, and a
  // checkpoint after a further write must fold the whole log.
  registro->UpdateFieldDefs();
  EXPECT_FALSE(registro->Transaction()->Active()) << "the catalogue's read ended with it";
  Exec("insert into T (ID) values (2)");
  EXPECT_EQ(Checkpoint(), 0);
  EXPECT_EQ(QFileInfo(path_ + "-wal").size(), 0);
}

TEST_F(SqliteFile, ReaderUntilWrite_HoldsTheWriterLockOnlyFromItsWriteToItsCommitOrRollback_AlsoRetaining) {
  // A form's transaction: read, write, commit or roll back with retaining, and on again.
  TSQLTransaction form(conn_.get());
  form.ReadOnlyUntilWrite = true;
  TSQLQuery registro(conn_.get(), &form);
  registro.SetSQL("select * from T where ID is null");
  const auto outroEscreve = [this](int id) {
    // Another writer on this thread would fail at once while the form held the file's lock.
    EXPECT_NO_THROW(Exec(QStringLiteral("insert into T (ID) values (%1)").arg(id)));
  };
  const std::pair<const char*, void (TSQLTransaction::*)()> fins[] = {
      {"CommitRetaining", &TSQLTransaction::CommitRetaining},
      {"RollbackRetaining", &TSQLTransaction::RollbackRetaining},
      {"Commit", &TSQLTransaction::Commit},
  };
  // Each pass uses three IDs: another writer's row, the form's row, then another writer's row. The
  // passes take 101-103, 104-106 and 107-109, and the RollbackRetaining pass drops 105, leaving 8
  // rows.
  int id = 100;
  for (const auto& [nome, fim] : fins) {
    SCOPED_TRACE(nome);
    registro.Close();
    registro.Open();
    EXPECT_FALSE(form.Writing());
    // An Exec on this same thread succeeds only while the form does not hold the file's lock. It
    // runs both before the form writes and after each ending.
    outroEscreve(++id);
    registro.Append();
    registro.FieldByName("ID").SetAsInteger(++id);
    registro.Post();
    EXPECT_FALSE(form.Writing()) << "a post held in memory writes nothing yet";
    // Sending the posted row to the file is the form's first write, so from here on it holds the
    // lock.
    registro.ApplyUpdates();
    EXPECT_TRUE(form.Writing());
    (form.*fim)();
    EXPECT_FALSE(form.Writing());
    outroEscreve(++id);
  }
  EXPECT_EQ(Count(), 8) << "the rolled back row is not there";
}

// Two connections to one file on one thread. The second writer's start must throw at once with
// this message instead of waiting for a lock its own thread holds, and must leave that transaction
// inactive.
TEST_F(SqliteFile, SecondWriterOnTheSameThread_FailsAtOnce) {
  TSQLConnection outra(Settings(path_));
  TSQLTransaction primeira(conn_.get());
  primeira.StartTransaction();
  TSQLTransaction segunda(&outra);
  QElapsedTimer relogio;
  relogio.start();
  try {
    segunda.StartTransaction();
    ADD_FAILURE() << "two writers of one file on one thread";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("is already being written by this thread in another transaction")) << e.what();
  }
  EXPECT_LT(relogio.elapsed(), 1000);
  EXPECT_FALSE(segunda.Active());
  primeira.Commit();
  // After the first transaction commits, the file's lock is free and the same transaction can
  // start.
  EXPECT_NO_THROW(segunda.StartTransaction()) << "free again once the first has ended";
  segunda.Rollback();
}

TEST_F(SqliteFile, MissingFile_IsAnErrorAndIsNotCreated) {
  // The folder "nada" does not exist either; Open must throw with the full path in the message and
  // create neither the folder nor the file.
  const QString missing = dir_.path() + "/nada/dados.db";
  TSQLConnection conn(Settings(missing));
  try {
    conn.Open();
    FAIL() << "opened a database that does not exist";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "SQLite database file not found: " + missing);
  }
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(SqliteFile, FileInRollbackJournalMode_WhileAnotherProcessWritesIt_IsOpenedOnceItsTurnCameInWriteAheadMode) {
  // As a file made by another tool is met: in rollback-journal mode, another program writing it.
  const QString arquivo = dir_.path() + "/outra-ferramenta.db";
  QProcess outro;
  outro.setProcessChannelMode(QProcess::MergedChannels);
  // The sqlite3 shell runs with -bail. It creates the table, begins an immediate transaction,
  // inserts a row and prints 'begun' while still holding its write; the loop below waits for that
  // text.
  outro.start("sqlite3", {"-bail", arquivo});
  ASSERT_TRUE(outro.waitForStarted());
  outro.write("create table T (ID integer not null primary key);\n"
              "BEGIN IMMEDIATE;\ninsert into T (ID) values (1);\nselect 'begun';\n");
  while (!outro.readAll().contains("begun")) ASSERT_TRUE(outro.waitForReadyRead(5000)) << "the other program";

  TSQLConnection conn(Settings(arquivo));
  QElapsedTimer relogio;
  relogio.start();
  // Open runs on another thread. It must still be waiting after 300 ms while the other program
  // writes, and must finish within 5 s once that program commits and quits.
  auto abertura = std::async(std::launch::async, [&conn] {
    conn.Open();
    return std::string();
  });
  EXPECT_EQ(abertura.wait_for(300ms), std::future_status::timeout) << "opened while the other program writes";
  outro.write("COMMIT;\n.quit\n");
  ASSERT_TRUE(outro.waitForFinished(5000));
  EXPECT_NO_THROW(abertura.get());
  EXPECT_GE(relogio.elapsed(), 300);
  EXPECT_LT(relogio.elapsed(), 5000);

  TSQLTransaction tr(&conn);
  TSQLQuery q(&conn, &tr);
  q.SetSQL("PRAGMA journal_mode");
  q.Open();
  // After Open the file is in write-ahead mode and holds the other program's committed row.
  EXPECT_EQ(q.Fields(0).AsString(), "wal");
  q.Close();
  q.SetSQL("select count(*) as N from T");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1) << "the other program's row";
  tr.Commit();
}

TEST_F(SqliteFile, FileThatIsNoDatabase_FailsAndLeavesNoSessionOpenBehind) {
  const QString arquivo = dir_.path() + "/texto.db";
  QFile texto(arquivo);
  ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
  // 4096 'x' bytes do not form an SQLite file, so Open fails. Each of two tries must leave Qt's
  // list of connection names as long as it was before.
  texto.write(QByteArray(4096, 'x'));
  texto.close();
  const QStringList antes = QSqlDatabase::connectionNames();
  TSQLConnection conn(Settings(arquivo));
  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    EXPECT_THROW(conn.Open(), EDatabaseError);
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), antes.size()) << "a failed session stays registered";
  }
}

// ---------------------------------------------------------------- date-time text

TEST_F(SqliteFile, DateTimes_WrittenInSqlitesOwnTextForm) {
  struct Caso {
    QVariant valor;
    QString texto;
  };
  // Each value is bound as :DH and read back with DH || '', which makes SQLite return the stored
  // text. Milliseconds appear as three digits only when they are not zero: 23:59:59.120 against
  // 23:59:59.
  const Caso casos[] = {
      {QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)), "2024-05-31 23:59:59"},
      {QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59, 120)), "2024-05-31 23:59:59.120"},
      {QDate(2024, 5, 31), "2024-05-31"},
      {QTime(0, 15), "00:15:00"},
      {QTime(0, 15, 0, 7), "00:15:00.007"},
  };
  int id = 0;
  for (const Caso& c : casos) {
    Exec(QStringLiteral("insert into T (ID, DH) values (%1, :DH)").arg(++id), c.valor);
    EXPECT_EQ(Texts(QStringLiteral("select DH || '' from T where ID = %1").arg(id)), QStringList{c.texto});
  }
}

TEST_F(SqliteFile, DateTimes_SortAndCompareBesideSqlitesOwn) {
  const TDateTime base = TDateTime::Encode(2026, 12, 12, 18, 4, 24);
  Exec("insert into T (ID, DH) values (1, :DH)", SqlValue::FromDateTime(base.AddSeconds(0.5)));
  Exec("insert into T (ID, DH) values (2, datetime('2026-12-12 18:04:24'))");
  Exec("insert into T (ID, DH) values (3, :DH)", SqlValue::FromDateTime(base.AddSeconds(1)));
  Exec("insert into T (ID, DH) values (4, strftime('%Y-%m-%d %H:%M:%f', '2026-12-12 18:04:24.250'))");
  // Compared as text, '18:04:24' sorts before '18:04:24.250', which sorts before row 1's half
  // second and then row 3's 18:04:25, giving 2, 4, 1, 3.
  EXPECT_EQ(Texts("select ID from T order by DH"), (QStringList{"2", "4", "1", "3"}));
  // Row 3 has whole seconds, so its text must equal datetime()'s output exactly.
  EXPECT_EQ(Texts("select ID from T where DH = datetime('2026-12-12 18:04:25')"), QStringList{"3"});
  // The bound is 18:04:24.400, so rows 1 and 3 pass, while row 4 at .250 and row 2 at a whole 24
  // do not.
  EXPECT_EQ(Texts("select ID from T where DH > strftime('%Y-%m-%d %H:%M:%f', '2026-12-12 18:04:24', '+0.4 seconds') "
                  "order by ID"),
            (QStringList{"1", "3"}));
}

TEST(SqliteDateTimeRead, BothFormsOfRowsWrittenBefore) {
  const TDateTime esperado = TDateTime::Encode(2026, 12, 12, 18, 4, 24);
  // The T and space separators, and a zero .000 fraction, all read as the same instant; .250 adds
  // a quarter second, and time-only texts read as a time of day.
  for (const char* texto : {"2026-12-12T18:04:24.000", "2026-12-12T18:04:24", "2026-12-12 18:04:24",
                            "2026-12-12 18:04:24.000"}) {
    EXPECT_EQ(SqlValue::ToDateTime(QString(texto)).ToQDateTime(), esperado.ToQDateTime()) << texto;
  }
  EXPECT_EQ(SqlValue::ToDateTime(QString("2026-12-12 18:04:24.250")).ToQDateTime(),
            esperado.AddSeconds(0.25).ToQDateTime());
  for (const char* texto : {"00:15:00", "00:15:00.000"})
    EXPECT_EQ(SqlValue::ToDateTime(QString(texto)).ToQTime(), QTime(0, 15)) << texto;
}

}  // namespace
