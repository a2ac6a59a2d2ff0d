#include "framework/DatabaseIni.h"

#include "framework/BRX_App.h"
#include "framework/BRX_FuncoesINI.h"
#include "platform/IniFile.h"

namespace {
constexpr auto kSection = "CONN_01";
constexpr auto kChaveTempoLimite = "Timeout";

QString ValueOf(const QStringList& lines, const QString& name) {
  for (const QString& line : lines) {
    const int eq = line.indexOf('=');
    if (eq >= 0 && line.left(eq) == name) return line.mid(eq + 1);
  }
  return QString();
}
}  // namespace

TDatabaseIni TDatabaseIni::Ler(TBRX_App& app, TDatabaseIniProgram program) {
  TDatabaseIni out;
  auto read = [&app](const QString& key, const QString& def) {
    return TBRX_FuncoesINI::LerIni(app.GetConfPath() + "/database.ini", kSection, key, def);
  };
  QStringList& lines = out.ParametrosConexao;
  const QString appPath = app.GetAppPath();
  lines << "Driver=" + read("driver", "FB");
  lines << "HostName=" + read("server", "127.0.0.1");
  lines << "DatabaseName=" + read("database", appPath + "/data/dados.fdb");
  lines << "UserName=" + read("username", "SYSDBA");
  lines << "Password=" + read("password", "plovender");
  lines << "Charset=" + read("Charset", "UTF8");

  const QString driver = ValueOf(lines, "Driver");
  if (driver == "FB") {
    out.TipoBanco = dbtFirebird;
    out.DialetoSQL = dbnFirebird;
    lines << "SQLDialect=" + read("SQLDialect", "3");
    lines << "WireCompression=" + read("WireCompression", "False");
    lines << "Port=" + read("port", "3050");
  }
  if (driver == "MSSQLServer") {
    out.TipoBanco = dbtMSSQLServer;
    out.DialetoSQL = dbnMSSQL;
    if (program == TDatabaseIniProgram::Server) {
      lines << "AUTOCOMMIT=TRUE";
      lines << "ApplicationName=" + app.GetNomeAplicacao();
    } else {
      lines << "AutoCommit=true";
    }
    lines << "Port=" + read("port", "1433");
    lines << QString();
  }
  if (driver == "SQLite3") {
    out.TipoBanco = dbtSQLite3;
    out.DialetoSQL = dbnSQLite;
  }
  // The time limit of every database call, for any kind. Read as it is, never written back: a file
  // without it keeps only the keys above, and the connector takes 10 seconds.
  const TIniFile arquivo(app.GetConfPath() + "/database.ini");
  const QString limite = arquivo.ReadString(kSection, kChaveTempoLimite).trimmed();
  if (!limite.isEmpty()) lines << QStringLiteral("Timeout=") + limite;
  return out;
}

std::unique_ptr<TVekDBConnection> TDatabaseIni::CriarConexao() const {
  auto conn = std::make_unique<TVekDBConnection>(TipoBanco);
  conn->DefaultPKType = TFieldType::ftLargeint;
  QString text;
  for (const QString& line : ParametrosConexao) text += line + '\n';
  conn->LoadConfig(text);
  return conn;
}
