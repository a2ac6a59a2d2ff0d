// db/create-database on every kind. A making that does not run to its end (a seed that cannot be read,
// whose SQL fails, or that ends the database tool's input early) stops with a message naming what
// failed and a non-zero exit, and leaves no half-made database, as does a making stopped by Ctrl-C; a
// making that succeeds puts the database exactly at the path given, a relative one taken from the
// folder the command is run in, with the rows of every seed.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/domain/QStringPrint.h"
#include "tests/support/ArquivoTeste.h"
#include "tests/support/DatabaseKinds.h"

namespace {

using Kind = TestDatabase::Kind;

const char kSementeBoa[] = "insert into SYS_LOG (ID, TX_LOG) values (2, 'b');\n";
const char kSementeQueFalha[] = "insert into TABELA_QUE_NAO_EXISTE (ID) values (1);\n";

/// The names of what a folder holds, sorted, as one line.
std::string ArquivosEm(const QString& pasta) {
  QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  nomes.sort();
  return nomes.join(", ").toStdString();
}

/// A folder for the database and its seeds, empty at the start. For Firebird it lies where the
/// server writes, open to the server's own user.
class PastaDoBanco {
 public:
  explicit PastaDoBanco(Kind kind)
      : pasta_(kind == Kind::SQLite
                   ? QDir::tempPath() + "/criar_banco_XXXXXX"
                   : qEnvironmentVariable("ZELVOR_FB_DATA", "/var/lib/zelvor-data") + "/criar_banco_XXXXXX") {
    QFile::setPermissions(pasta_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther);
  }
  QString Path() const { return pasta_.path(); }
  QString FilePath(const QString& nome) const { return pasta_.filePath(nome); }
  std::string Arquivos() const { return ArquivosEm(pasta_.path()); }

 private:
  QTemporaryDir pasta_;
};

struct Resultado {
  int exitCode;
  QString saida;
};

/// Starts db/create-database for a kind on a path with seeds. Firebird databases are made without
/// forced writes unless `escritaForcada`.
void IniciarCriacao(QProcess& script, Kind kind, const QString& caminho, const QStringList& sementes,
                    bool escritaForcada = false) {
  script.setProcessChannelMode(QProcess::MergedChannels);
  QStringList argumentos = {kind == Kind::SQLite ? "sqlite" : "firebird", caminho};
  if (kind == Kind::Firebird && !escritaForcada) argumentos.prepend("--async-writes");
  script.start(QStringLiteral(ZELVOR_SOURCE_DIR) + "/db/create-database", argumentos + sementes);
}

/// Runs db/create-database from a working folder to its end.
Resultado CriarBanco(Kind kind, const QString& caminho, const QStringList& sementes, const QString& pastaDeTrabalho,
                     bool escritaForcada = false) {
  QProcess script;
  script.setWorkingDirectory(pastaDeTrabalho);
  IniciarCriacao(script, kind, caminho, sementes, escritaForcada);
  if (!script.waitForFinished(120000)) return {-1, "the script did not end"};
  return {script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1, QString::fromUtf8(script.readAll())};
}

// --- Makings that do not run to their end -------------------------------------------------------------------

/// What the seed given before a good one is.
enum class Semente { Inexistente, Pasta, Texto };

struct CasoDeFalha {
  const char* nome;
  Semente semente;
  /// The seed's text, for Semente::Texto.
  const char* texto;
  /// What the output says, besides naming the seed; empty for "the making did not complete".
  const char* naSaida;
  /// Whether a database left at the path by an earlier making is still there, untouched: a seed that
  /// cannot be read stops the making before anything is made.
  bool anteriorFica;
  /// The one kind whose database tool the seed is written for; none for both.
  std::optional<Kind> soNoTipo;
};

const CasoDeFalha kCasos[] = {
    {"SeedFileMissing", Semente::Inexistente, "", "seed file cannot be read:", true, {}},
    {"SeedIsAFolder", Semente::Pasta, "", "seed file cannot be read:", true, {}},
    {"SeedSqlFails", Semente::Texto, kSementeQueFalha, "TABELA_QUE_NAO_EXISTE", false, {}},
    {"SeedEndsInsideAComment",
     Semente::Texto,
     "insert into SYS_LOG (ID, TX_LOG) values (1, 'a');\n/* a comment never closed\n",
     "",
     false,
     {}},
    {"SeedEndsInsideAString", Semente::Texto, "insert into SYS_LOG (ID, TX_LOG) values (1, 'a);\n", "", false, {}},
    {"SeedSaysExit", Semente::Texto, "insert into SYS_LOG (ID, TX_LOG) values (1, 'a');\nEXIT;\n", "", false,
     Kind::Firebird},
    {"SeedSaysQuit", Semente::Texto, "insert into SYS_LOG (ID, TX_LOG) values (1, 'a');\nQUIT;\n", "", false,
     Kind::Firebird},
    {"SeedSaysDotExit", Semente::Texto, "insert into SYS_LOG (ID, TX_LOG) values (1, 'a');\n.exit 0\n", "", false,
     Kind::SQLite},
    {"SeedSaysDotQuit", Semente::Texto, "insert into SYS_LOG (ID, TX_LOG) values (1, 'a');\n.quit\n", "", false,
     Kind::SQLite},
};

struct Parametro {
  Kind kind;
  CasoDeFalha caso;
};

void PrintTo(const Parametro& p, std::ostream* os) { *os << p.caso.nome; }

class CriarBancoTest : public testing::TestWithParam<Parametro> {
 protected:
  PastaDoBanco pasta_{GetParam().kind};
};

TEST_P(CriarBancoTest, FailedMaking_SaysWhatFailed_ExitsNonZero_LeavesNoHalfMadeDatabase) {
  const auto& [kind, caso] = GetParam();
  const QString caminho = pasta_.FilePath(kind == Kind::SQLite ? "dados.db" : "dados.fdb");
  const QString semente = pasta_.FilePath("semente.sql");
  if (caso.semente == Semente::Pasta) {
    ASSERT_TRUE(QDir(pasta_.Path()).mkdir("semente.sql"));
  } else if (caso.semente == Semente::Texto) {
    ASSERT_TRUE(EscreverArquivo(semente, caso.texto));
  }
  ASSERT_TRUE(EscreverArquivo(pasta_.FilePath("boa.sql"), kSementeBoa));
  ASSERT_TRUE(EscreverArquivo(caminho, "feito antes"));

  const Resultado r = CriarBanco(kind, caminho, {semente, pasta_.FilePath("boa.sql")}, pasta_.Path());
  EXPECT_NE(r.exitCode, 0) << r.saida.toStdString();
  if (*caso.naSaida) {
    EXPECT_TRUE(r.saida.contains(caso.naSaida)) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(semente)) << r.saida.toStdString();
  } else {
    EXPECT_TRUE(r.saida.contains("did not complete: it stopped in " + semente)) << r.saida.toStdString();
  }

  if (caso.anteriorFica) {
    QFile anterior(caminho);
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly)) << "the earlier database was removed";
    EXPECT_EQ(anterior.readAll(), "feito antes");
  }
  QStringList esperados = {"boa.sql"};
  if (caso.semente != Semente::Inexistente) esperados << "semente.sql";
  if (caso.anteriorFica) esperados << QFileInfo(caminho).fileName();
  esperados.sort();
  EXPECT_EQ(pasta_.Arquivos(), esperados.join(", ").toStdString())
      << "a half-made database or its files were left behind";
}

std::vector<Parametro> Parametros() {
  std::vector<Parametro> out;
  for (Kind kind : kDatabaseKinds)
    for (const CasoDeFalha& caso : kCasos)
      if (!caso.soNoTipo || *caso.soNoTipo == kind) out.push_back({kind, caso});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CriarBancoTest, testing::ValuesIn(Parametros()),
                         [](const testing::TestParamInfo<Parametro>& info) {
                           return DatabaseKindName({info.param.kind, info.index}) + "_" + info.param.caso.nome;
                         });

// --- A making stopped by Ctrl-C ---------------------------------------------------------------------------

class CriacaoInterrompidaTest : public testing::TestWithParam<Kind> {
 protected:
  PastaDoBanco pasta_{GetParam()};
};

TEST_P(CriacaoInterrompidaTest, CtrlC_StopsTheMaking_AndLeavesNothing) {
  // A seed that takes seconds, so the keys come while the making is under way. A database tool that
  // lets them pass between two statements goes on to the end, and what it made is removed just the same.
  const QString semente = pasta_.FilePath("demorada.sql");
  ASSERT_TRUE(EscreverArquivo(semente, GetParam() == Kind::SQLite
                                           ? "with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                                             "10000000) select count(*) from c;\n"
                                           : "select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c;\n"));
  const QString caminho = pasta_.FilePath("dados.db");

  // The script runs in a process group of its own, as a terminal's foreground job: Ctrl-C reaches the
  // script, the database tool and what feeds it.
  QProcess script;
  script.setChildProcessModifier([] { setpgid(0, 0); });
  IniciarCriacao(script, GetParam(), caminho, {semente});
  ASSERT_TRUE(script.waitForStarted());
  for (int i = 0; i < 300 && !QFile::exists(caminho); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(QFile::exists(caminho)) << "the making never began";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(kill(-static_cast<pid_t>(script.processId()), SIGINT), 0);

  ASSERT_TRUE(script.waitForFinished(60000)) << "the making went on after Ctrl-C";
  EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(script.exitCode(), 130) << script.readAll().toStdString();
  EXPECT_EQ(pasta_.Arquivos(), "demorada.sql") << "a half-made database was left behind";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CriacaoInterrompidaTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

// --- Where the database is made ----------------------------------------------------------------------------

struct CasoDeCaminho {
  const char* nome;
  /// The database's file name in the folder: quotes must reach the database tool as they stand.
  const char* arquivo;
  /// Whether the path is given relative to the folder the command is run in.
  bool relativo;
  /// Whether a Firebird database keeps its forced writes; without them the path also goes to gfix.
  bool escritaForcada;
};

const CasoDeCaminho kCaminhos[] = {
    {"PathWithQuotes", "x'y''z.db", false, false},
    {"RelativePath", "dados.db", true, true},
};

struct ParametroDeCaminho {
  Kind kind;
  CasoDeCaminho caso;
};

void PrintTo(const ParametroDeCaminho& p, std::ostream* os) { *os << p.caso.nome; }

class CaminhoDoBancoTest : public testing::TestWithParam<ParametroDeCaminho> {
 protected:
  /// The path as given to the script, and where the database must then be.
  QString Argumento() const { return GetParam().caso.relativo ? QString(GetParam().caso.arquivo) : Destino(); }
  QString Destino() const { return pasta_.FilePath(GetParam().caso.arquivo); }

  PastaDoBanco pasta_{GetParam().kind};
  /// Where the script runs: a folder of its own, so that a database made in the wrong folder is seen.
  QTemporaryDir outraPasta_;
};

TEST_P(CaminhoDoBancoTest, TheDatabaseIsMadeExactlyAtThePathGiven_AndAFailedMakingRemovesIt) {
  const Kind kind = GetParam().kind;
  ASSERT_TRUE(EscreverArquivo(outraPasta_.filePath("boa.sql"), kSementeBoa));
  ASSERT_TRUE(EscreverArquivo(outraPasta_.filePath("falha.sql"), kSementeQueFalha));
  const QString pastaDeTrabalho = GetParam().caso.relativo ? pasta_.Path() : outraPasta_.path();
  const QString arquivo = GetParam().caso.arquivo;
  const QString arquivosDoBanco = kind == Kind::SQLite ? arquivo + ", " + arquivo + "-seq" : arquivo;

  Resultado r =
      CriarBanco(kind, Argumento(), {outraPasta_.filePath("boa.sql")}, pastaDeTrabalho, GetParam().caso.escritaForcada);
  ASSERT_EQ(r.exitCode, 0) << r.saida.toStdString();
  EXPECT_EQ(pasta_.Arquivos(), arquivosDoBanco.toStdString()) << "the database is not where it was asked to be";
  EXPECT_EQ(ArquivosEm(outraPasta_.path()), "boa.sql, falha.sql");

  r = CriarBanco(kind, Argumento(), {outraPasta_.filePath("falha.sql")}, pastaDeTrabalho,
                 GetParam().caso.escritaForcada);
  EXPECT_NE(r.exitCode, 0) << r.saida.toStdString();
  EXPECT_EQ(pasta_.Arquivos(), "") << "a half-made database was left behind";
  EXPECT_EQ(ArquivosEm(outraPasta_.path()), "boa.sql, falha.sql");
}

std::vector<ParametroDeCaminho> ParametrosDeCaminho() {
  std::vector<ParametroDeCaminho> out;
  for (Kind kind : kDatabaseKinds)
    for (const CasoDeCaminho& caso : kCaminhos) out.push_back({kind, caso});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CaminhoDoBancoTest, testing::ValuesIn(ParametrosDeCaminho()),
                         [](const testing::TestParamInfo<ParametroDeCaminho>& info) {
                           return DatabaseKindName({info.param.kind, info.index}) + "_" + info.param.caso.nome;
                         });

// --- Seeds made as they stand ------------------------------------------------------------------------------

class SementesComComentariosTest : public testing::TestWithParam<Kind> {};

TEST_P(SementesComComentariosTest, ClosedCommentsAndLineComments_EverySeedIsMade) {
  QTemporaryDir pasta;
  const QString comentada = pasta.filePath("comentada.sql");
  ASSERT_TRUE(EscreverArquivo(comentada,
                              "/* log rows\n   of the demo */\n"
                              "-- a line of its own\n"
                              "insert into SYS_LOG (ID, TX_LOG) values (1, 'a /* no comment */ -- nor this');\n"
                              "insert into SYS_LOG (ID, TX_LOG) values (3, 'c'); -- after a statement\n"
                              "/* the last line */"));
  const QString boa = pasta.filePath("boa.sql");
  ASSERT_TRUE(EscreverArquivo(boa, kSementeBoa));

  TestDatabase db(GetParam(), "sementes_comentadas", {comentada, boa});
  EXPECT_EQ(db.Scalar("select count(*) from SYS_LOG"), "3");
  EXPECT_EQ(db.Scalar("select TX_LOG from SYS_LOG where ID = 1"), "a /* no comment */ -- nor this");
  EXPECT_EQ(db.Scalar("select TX_LOG from SYS_LOG where ID = 2"), "b");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SementesComComentariosTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
