// Device workers that start together on an SQLite database just made, each on a connection of its
// own, take their keys at the same moment: every call gets one and none is handed out twice, whatever
// journal mode the new files were made in and also when the sequences' file is made at the first read:
// the first key comes after the rows the table already holds.

#include <gtest/gtest.h>

#include <barrier>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/ArquivoTeste.h"
#include "tests/support/OutrosEscritores.h"
#include "tests/support/TestDatabase.h"

namespace {

constexpr int kTrabalhadores = 8;
constexpr int kChavesPorTrabalhador = 4;
constexpr int kRodadas = 30;
/// The highest key the log table holds when the workers start.
constexpr qint64 kUltimaChaveDoLog = 500;

/// How the files of the new database look when the workers start.
struct PrimeirosMomentos {
  const char* nome;
  /// Run on the database file before the copies are made (empty: as db/create-database made it).
  const char* ajusteBanco;
  /// Run on the sequences' file, or "-" to remove it so that the first read makes it.
  const char* ajusteSequencias;
};

const PrimeirosMomentos kCasos[] = {
    {"AsMadeByTheScript", "", ""},
    {"SequencesFileMadeAtTheFirstRead", "", "-"},
    {"BothFilesInRollbackJournalMode_AsAnotherToolMakesThem", "PRAGMA journal_mode=DELETE",
     "PRAGMA journal_mode=DELETE"},
};

void PrintTo(const PrimeirosMomentos& caso, std::ostream* os) { *os << caso.nome; }

/// The keys one round handed out, and what failed.
struct Rodada {
  std::vector<qint64> chaves;
  QStringList falhas;
};

/// Starts the workers on `arquivo`: each connects on its own thread, all wait for one another, then
/// each takes its keys.
Rodada TrabalhadoresComecamJuntos(const QString& arquivo) {
  Rodada rodada;
  std::mutex mutex;
  std::barrier largada(kTrabalhadores);
  std::vector<std::thread> trabalhadores;
  for (int t = 0; t < kTrabalhadores; ++t) {
    trabalhadores.emplace_back([&] {
      std::unique_ptr<TVekDBConnection> conexao;
      try {
        conexao = std::make_unique<TVekDBConnection>(dbtSQLite3);
        conexao->LoadConfig("Driver=SQLite3\nDatabaseName=" + arquivo + "\n");
        conexao->Connect();
      } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        rodada.falhas << "connect: " + ExceptionMessage(e);
      }
      largada.arrive_and_wait();
      if (conexao == nullptr) return;
      for (int i = 0; i < kChavesPorTrabalhador; ++i) {
        try {
          const qint64 chave = conexao->GetSequence("GEN_SYS_LOG_ID").toLongLong();
          std::lock_guard lock(mutex);
          rodada.chaves.push_back(chave);
        } catch (const std::exception& e) {
          std::lock_guard lock(mutex);
          rodada.falhas << ExceptionMessage(e);
        }
      }
    });
  }
  for (std::thread& t : trabalhadores) t.join();
  return rodada;
}

class SequenciasSqliteNovoTest : public testing::TestWithParam<PrimeirosMomentos> {};

TEST_P(SequenciasSqliteNovoTest, WorkersStartingTogether_EachGetTheirKeys_NoneTwice) {
  const PrimeirosMomentos& caso = GetParam();
  QTemporaryDir pasta;
  const QString linhas = pasta.filePath("linhas.sql");
  ASSERT_TRUE(EscreverArquivo(
      linhas,
      QStringLiteral("insert into SYS_LOG (ID, TX_LOG) values (%1, 'antes');\n").arg(kUltimaChaveDoLog).toUtf8()));
  const TestDatabase modelo(TestDatabase::Kind::SQLite, "sequencias_novo", {linhas});
  const QString seq = modelo.Path() + "-seq";
  if (*caso.ajusteBanco != 0) {
    ASSERT_EQ(SqliteOutroProcesso(modelo.Path(), caso.ajusteBanco), "delete");
  }
  if (QString(caso.ajusteSequencias) == "-") {
    ASSERT_TRUE(QFile::remove(seq));
  } else if (*caso.ajusteSequencias != 0) {
    ASSERT_EQ(SqliteOutroProcesso(seq, caso.ajusteSequencias), "delete");
  }

  for (int r = 0; r < kRodadas; ++r) {
    // A copy of the files as they were made, byte for byte: a database nobody opened yet.
    const QString arquivo = pasta.filePath(QStringLiteral("rodada%1.db").arg(r));
    ASSERT_TRUE(QFile::copy(modelo.Path(), arquivo));
    if (QFile::exists(seq)) {
      ASSERT_TRUE(QFile::copy(seq, arquivo + "-seq"));
    }

    const Rodada rodada = TrabalhadoresComecamJuntos(arquivo);
    ASSERT_TRUE(rodada.falhas.isEmpty()) << "round " << r << ": " << rodada.falhas.join(" | ").toStdString();
    const std::set<qint64> distintas(rodada.chaves.begin(), rodada.chaves.end());
    ASSERT_EQ(distintas.size(), rodada.chaves.size()) << "round " << r << ": a key was handed out twice";
    ASSERT_EQ(distintas.size(), static_cast<size_t>(kTrabalhadores * kChavesPorTrabalhador));
    EXPECT_EQ(*distintas.begin(), kUltimaChaveDoLog + 1) << "round " << r << ": not the key after the table's last";
    EXPECT_EQ(*distintas.rbegin() - *distintas.begin() + 1, static_cast<qint64>(distintas.size()))
        << "round " << r << ": keys skipped";
    EXPECT_EQ(SqliteOutroProcesso(arquivo + "-seq", "PRAGMA journal_mode"), "wal") << "round " << r;
  }
}

TEST(SqliteNovoBanco, BothFilesAreMadeInWriteAheadMode_AndAFailedMakingLeavesNoFileBehind) {
  const TestDatabase feito(TestDatabase::Kind::SQLite, "modo_journal");
  EXPECT_EQ(SqliteOutroProcesso(feito.Path(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(SqliteOutroProcesso(feito.Path() + "-seq", "PRAGMA journal_mode"), "wal");

  QTemporaryDir pasta;
  const QString semente = pasta.filePath("quebrada.sql");
  ASSERT_TRUE(EscreverArquivo(semente, "insert into TABELA_QUE_NAO_EXISTE (ID) values (1);\n"));
  const QString caminho = pasta.filePath("dados.db");
  QProcess script;
  script.setProcessChannelMode(QProcess::MergedChannels);
  script.start(QStringLiteral(ZELVOR_SOURCE_DIR) + "/db/create-database", {"sqlite", caminho, semente});
  ASSERT_TRUE(script.waitForFinished(60000));
  EXPECT_NE(script.exitCode(), 0);
  EXPECT_TRUE(script.readAll().contains("TABELA_QUE_NAO_EXISTE"));
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{"quebrada.sql"}) << "files left behind";
}

INSTANTIATE_TEST_SUITE_P(PrimeirosMomentos, SequenciasSqliteNovoTest, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<PrimeirosMomentos>& info) {
                           return std::string(info.param.nome);
                         });

}  // namespace
