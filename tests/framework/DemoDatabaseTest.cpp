// The demo car park on every kind, as db/create-database makes it from db/demo/ and the kind's own
// part: every key sequence comes after the rows already there, and the car inside came in almost
// two hours ago by the local clock.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/VekDBConnection.h"
#include "tests/support/ArquivoTeste.h"
#include "tests/support/DatabaseKinds.h"

namespace {

const QString kDb = QStringLiteral(ZELVOR_SOURCE_DIR) + "/db";

QString Ler(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

/// Each key sequence with the table whose IDs it gives, as db/sqlite/seq/sequences.sql seeds them.
QList<QPair<QString, QString>> Sequencias() {
  QList<QPair<QString, QString>> out;
  static const QRegularExpression linha(R"(SELECT '(\w+)', COALESCE\(MAX\(ID\), 0\) FROM (\w+);)");
  for (auto it = linha.globalMatch(Ler(kDb + "/sqlite/seq/sequences.sql")); it.hasNext();) {
    const auto m = it.next();
    out.append({m.captured(1), m.captured(2)});
  }
  return out;
}

QStringList Semente(const QString& kind) {
  QStringList files;
  for (const QString& folder : {kDb + "/demo", kDb + "/demo/" + kind})
    for (const QString& f : QDir(folder).entryList({"*.sql"}, QDir::Files, QDir::Name)) files << folder + "/" + f;
  return files;
}

TEST(DemoSequences, EveryGeneratorOfTheSchemaHasItsSqliteSequence) {
  QStringList geradores;
  static const QRegularExpression criar(R"(CREATE GENERATOR (\w+);)");
  for (const QString& f : QDir(kDb + "/firebird").entryList({"*.sql"}, QDir::Files))
    for (auto it = criar.globalMatch(Ler(kDb + "/firebird/" + f)); it.hasNext();) geradores << it.next().captured(1);
  QStringList sequencias;
  for (const auto& [sequencia, tabela] : Sequencias()) sequencias << sequencia;
  geradores.sort();
  sequencias.sort();
  EXPECT_EQ(sequencias, geradores);
}

class DemoDatabaseTest : public testing::TestWithParam<TestDatabase::Kind> {};

TEST_P(DemoDatabaseTest, KeysComeAfterTheDemoRows_AndTheCarInsideCameInByTheLocalClock) {
  const QString kind = GetParam() == TestDatabase::Kind::Firebird ? "firebird" : "sqlite";
  TestDatabase db(GetParam(), "demo", Semente(kind));
  auto conn = db.Connect();
  for (const auto& [sequencia, tabela] : Sequencias()) {
    const qint64 maior = db.Scalar("select coalesce(max(ID), 0) from " + tabela).toLongLong();
    EXPECT_GT(conn->GetSequence(sequencia).toLongLong(), maior) << sequencia.toStdString();
  }
  EXPECT_GT(db.Scalar("select count(*) from ACS_EQUIP_PARAMS").toInt(), 30);
  auto q = conn->NewQuery("select DH_ENTRADA, DH_LIBERADO from VUVAV_MOVTO where NU_SMARTCARD = '880000000055'");
  q->Open();
  ASSERT_FALSE(q->IsEmpty());
  const qint64 minutos = q->FieldByName("DH_ENTRADA").AsDateTime().MinutesUntil(TDateTime::Now());
  EXPECT_GE(minutos, 114);
  EXPECT_LE(minutos, 116);
  EXPECT_EQ(q->FieldByName("DH_ENTRADA").AsDateTime().AddMinutes(15).ToQDateTime(),
            q->FieldByName("DH_LIBERADO").AsDateTime().ToQDateTime());
}

// A car park restored from its database file alone: the sequences' file is made again at the first
// key, and no sequence hands out a key its table already holds.
TEST(DemoSqliteSemSequencias, EveryKeyComesAfterTheRowsOfItsTable_ASequenceOfNoTableStartsAt1) {
  // Rows in the log and in the one table whose sequence is not named after it.
  QTemporaryDir pasta;
  const QString linhas = pasta.filePath("linhas.sql");
  ASSERT_TRUE(EscreverArquivo(linhas,
                              "insert into SYS_LOG (ID, TX_LOG) values (501, 'antes da copia');\n"
                              "insert into VUVAV_CONVENIORECEBER (ID) values (77);\n"));
  TestDatabase db(TestDatabase::Kind::SQLite, "demo_sem_sequencias", Semente("sqlite") << linhas);
  for (const char* sufixo : {"-seq", "-seq-wal", "-seq-shm"}) QFile::remove(db.Path() + sufixo);
  auto conn = db.Connect();
  for (const auto& [sequencia, tabela] : Sequencias()) {
    const qint64 maior = db.Scalar("select coalesce(max(ID), 0) from " + tabela).toLongLong();
    EXPECT_EQ(conn->GetSequence(sequencia).toLongLong(), maior + 1) << sequencia.toStdString();
    EXPECT_EQ(conn->GetSequence(sequencia).toLongLong(), maior + 2) << sequencia.toStdString();
  }
  EXPECT_EQ(conn->GetSequence("GEN_DE_NENHUMA_TABELA"), "1");
  EXPECT_TRUE(QFile::exists(db.Path() + "-seq"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DemoDatabaseTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
