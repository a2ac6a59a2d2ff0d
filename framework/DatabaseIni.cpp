#include "framework/DatabaseIni.h"

#include <QDir>

#include "framework/BRX_App.h"
#include "framework/BRX_FuncoesINI.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

namespace {
constexpr auto kSection = "CONN_01";
constexpr auto kChaveTempoLimite = "Timeout";

/// The driver names database.ini accepts, with the kind and builder dialect each chooses.
struct TDriverKind {
  const char* name;
  TVekDBType kind;
  TDBName dialect;
};
constexpr TDriverKind kDrivers[] = {
    {"FB", dbtFirebird, dbnFirebird},
    {"MSSQLServer", dbtMSSQLServer, dbnMSSQL},
    {"SQLite3", dbtSQLite3, dbnSQLite},
};

/// The driver named by `value`, whatever its letter case; an unknown name stops the start.
const TDriverKind& DriverOf(const QString& value, const QString& iniPath) {
  QStringList accepted;
  for (const TDriverKind& d : kDrivers) {
    if (value.trimmed().compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0) return d;
    accepted << d.name;
  }
  throw Exception(QStringLiteral("Unknown database driver \"%1\" in %2 [%3]; accepted: %4")
                      .arg(value, iniPath, QLatin1String(kSection), accepted.join(", ")));
}

/// The time limit of every database call, for any kind. Read as it is, never written back: a file
/// without it keeps only the keys the kind reads, and the connector takes 10 seconds.
void LerTempoLimite(const QString& iniPath, QStringList& lines) {
  const QString limite = TIniFile(iniPath).ReadString(kSection, kChaveTempoLimite).trimmed();
  if (!limite.isEmpty()) lines << QStringLiteral("Timeout=") + limite;
}
}  // namespace

TDatabaseIni TDatabaseIni::Ler(TBRX_App& app, TDatabaseIniProgram program) {
  TDatabaseIni out;
  const QString iniPath = app.GetConfPath() + "/database.ini";
  auto read = [&iniPath](const QString& key, const QString& def) {
    return TBRX_FuncoesINI::LerIni(iniPath, kSection, key, def);
  };
  QStringList& lines = out.ParametrosConexao;
  const QString appPath = app.GetAppPath();
  const TDriverKind& driver = DriverOf(read("driver", "FB"), iniPath);
  out.TipoBanco = driver.kind;
  out.DialetoSQL = driver.dialect;
  lines << QStringLiteral("Driver=") + driver.name;

  if (driver.kind == dbtSQLite3) {
    // A file beside the program: no server, user, password or character set to read or write back,
    // and a relative path is taken from the application folder, wherever the program was started.
    const QString database = read("database", appPath + "/data/dados.fdb");
    lines << "DatabaseName=" + QDir::cleanPath(QDir(appPath).absoluteFilePath(database));
    LerTempoLimite(iniPath, lines);
    return out;
  }

  lines << "HostName=" + read("server", "127.0.0.1");
  lines << "DatabaseName=" + read("database", appPath + "/data/dados.fdb");
  lines << "UserName=" + read("username", "SYSDBA");
  lines << "Password=" + read("password", "plovender");
  lines << "Charset=" + read("Charset", "UTF8");

  if (driver.kind == dbtFirebird) {
    lines << "SQLDialect=" + read("SQLDialect", "3");
    lines << "WireCompression=" + read("WireCompression", "False");
    lines << "Port=" + read("port", "3050");
  } else {
    if (program == TDatabaseIniProgram::Server) {
      lines << "AUTOCOMMIT=TRUE";
      lines << "ApplicationName=" + app.GetNomeAplicacao();
    } else {
      lines << "AutoCommit=true";
    }
    lines << "Port=" + read("port", "1433");
    lines << QString();
  }
  LerTempoLimite(iniPath, lines);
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
