// db/create-database on every kind, when a seed file cannot be read or its SQL fails: the making
// stops with a message naming what failed and a non-zero exit, and leaves no half-made database.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/domain/QStringPrint.h"
#include "tests/support/ArquivoTeste.h"
#include "tests/support/DatabaseKinds.h"

namespace {

/// What the seed given to the script is.
enum class Semente { Inexistente, Pasta, SqlQueFalha };

struct CasoDeFalha {
  const char* nome;
  Semente semente;
  /// Whether a database left at the path by an earlier making is still there, untouched: a seed that
  /// cannot be read stops the making before anything is made.
  bool anteriorFica;
};

const CasoDeFalha kCasos[] = {
    {"SeedFileMissing", Semente::Inexistente, true},
    {"SeedIsAFolder", Semente::Pasta, true},
    {"SeedSqlFails", Semente::SqlQueFalha, false},
};

struct Parametro {
  TestDatabase::Kind kind;
  CasoDeFalha caso;
};

void PrintTo(const Parametro& p, std::ostream* os) { *os << p.caso.nome; }

class CriarBancoTest : public testing::TestWithParam<Parametro> {
 protected:
  /// Where the database is made: beside the seeds for SQLite, where the Firebird server writes for
  /// Firebird.
  QString Caminho() const {
    if (GetParam().kind == TestDatabase::Kind::SQLite) return pasta_.filePath("dados.db");
    return qEnvironmentVariable("ZELVOR_FB_DATA", "/var/lib/zelvor-data") +
           QStringLiteral("/criar_banco_%1.fdb").arg(QCoreApplication::applicationPid());
  }
  void TearDown() override { QFile::remove(Caminho()); }

  QTemporaryDir pasta_;
};

TEST_P(CriarBancoTest, FailedMaking_SaysWhatFailed_ExitsNonZero_LeavesNoHalfMadeDatabase) {
  const auto& [kind, caso] = GetParam();
  QString semente = pasta_.filePath("semente.sql");
  QString esperadoNaSaida = semente;
  if (caso.semente == Semente::Pasta) {
    ASSERT_TRUE(QDir(pasta_.path()).mkdir("semente.sql"));
  } else if (caso.semente == Semente::SqlQueFalha) {
    ASSERT_TRUE(EscreverArquivo(semente, "insert into TABELA_QUE_NAO_EXISTE (ID) values (1);\n"));
    esperadoNaSaida = "TABELA_QUE_NAO_EXISTE";
  }
  ASSERT_TRUE(EscreverArquivo(Caminho(), "feito antes"));

  QProcess script;
  script.setProcessChannelMode(QProcess::MergedChannels);
  script.start(QStringLiteral(ZELVOR_SOURCE_DIR) + "/db/create-database",
               {kind == TestDatabase::Kind::SQLite ? "sqlite" : "firebird", Caminho(), semente});
  ASSERT_TRUE(script.waitForFinished(60000));
  const QString saida = QString::fromUtf8(script.readAll());
  EXPECT_NE(script.exitCode(), 0) << saida.toStdString();
  EXPECT_TRUE(saida.contains(esperadoNaSaida)) << saida.toStdString();

  if (caso.anteriorFica) {
    QFile anterior(Caminho());
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly)) << "the earlier database was removed";
    EXPECT_EQ(anterior.readAll(), "feito antes");
  } else {
    EXPECT_FALSE(QFile::exists(Caminho())) << "a half-made database was left behind";
  }
  if (kind == TestDatabase::Kind::SQLite) {
    const QStringList restantes = QDir(pasta_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList esperados = {"semente.sql"};
    if (caso.semente == Semente::Inexistente) esperados.clear();
    if (caso.anteriorFica) esperados << "dados.db";
    esperados.sort();
    EXPECT_EQ(restantes, esperados) << "files left behind";
  }
}

std::vector<Parametro> Parametros() {
  std::vector<Parametro> out;
  for (TestDatabase::Kind kind : kDatabaseKinds)
    for (const CasoDeFalha& caso : kCasos) out.push_back({kind, caso});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CriarBancoTest, testing::ValuesIn(Parametros()),
                         [](const testing::TestParamInfo<Parametro>& info) {
                           return DatabaseKindName({info.param.kind, info.index}) + "_" + info.param.caso.nome;
                         });

}  // namespace
