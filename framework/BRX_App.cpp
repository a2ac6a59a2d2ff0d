/*
 * Holds the process-wide application object, its folders and its logging. App and SetApp read and
 * write one atomic pointer. The folder getters derive the application folder from the executable
 * path once, then create conf, log and lib under it on first use. GravarLog gets a row ID from a
 * sequence, passes the insert to AfterOwnWrite, reports any row it cannot store on standard error
 * and, in console programs, also prints a formatted block to standard output.
 */
#include "framework/BRX_App.h"

#include <atomic>
#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "framework/BRX_FuncoesINI.h"
#include "framework/VekDBConnection.h"
#include "framework/VekDBDialect.h"
#include "platform/Exception.h"

namespace {
std::atomic<TBRX_App*> gApp{nullptr};
constexpr int kLogIndent = 11;
constexpr int kLogRuleWidth = 84;

// Text of a lost-row note: the row ID or "without ID", the reason, and the message.
QString LostNote(const QString& rowID, const QString& reason, const QString& msg) {
  return "GravarLog: log row " + (rowID.isEmpty() ? QStringLiteral("without ID") : rowID) + " not stored (" + reason +
         "): " + msg;
}

/// A log row that is not stored leaves a line on standard error: none goes without a trace.
void LogRowLost(const QString& rowID, const QString& reason, const QString& msg) {
  const QByteArray line = (LostNote(rowID, reason, msg) + '\n').toUtf8();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

// DH_LOG is set only when the dialect's insert statement has that parameter; every failure, even a
// non-standard one, ends in LogRowLost, so nothing escapes from here.
void StoreLogRow(TVekDBConnection& conn, const QString& rowID, const QDateTime& when, const QString& msg) {
  try {
    auto query = conn.NewQuery(VekDBDialect::LogInsertStatement(conn.DBType()), nullptr);
    query->ParamByName("ID").SetAsString(rowID);
    if (TParam* dhLog = query->FindParam("DH_LOG")) dhLog->SetAsDateTime(TDateTime::FromQDateTime(when));
    query->ParamByName("TX_LOG").SetAsString(msg);
    query->ExecSQL();
  } catch (const std::exception& e) {
    LogRowLost(rowID, ExceptionMessage(e), msg);
  } catch (...) {
    LogRowLost(rowID, "unknown failure", msg);
  }
}
}  // namespace

TBRX_App* App() { return gApp.load(); }
void SetApp(TBRX_App* app) { gApp.store(app); }

TBRX_App::TBRX_App() : TBRX_App(true) {}

TBRX_App::TBRX_App(bool withIniHelper) {
  if (withIniHelper) FuncoesINI = std::make_unique<TBRX_FuncoesINI>();
  if (QCoreApplication::instance() != nullptr) ExecutablePath = QCoreApplication::applicationFilePath();
}

TBRX_App::~TBRX_App() = default;

TBRX_FuncoesINI* TBRX_App::GetFuncoesINI() { return FuncoesINI.get(); }

// Returns an empty ID whatever the argument.
QString TBRX_App::GerarID(const QString&) { return QString(); }

QString TBRX_App::GetAppPath() {
  if (AppPath.trimmed().isEmpty()) {
    // The application folder is the parent of the executable's folder: /opt/zelvor/bin/ZelvorSRV
    // gives /opt/zelvor; an executable in /bin gives the root "/".
    const QString exeDir = QFileInfo(ExecutablePath).absolutePath();
    QString parent = QFileInfo(exeDir).path();
    if (exeDir == "/") parent = "/";
    AppPath = parent;
    // The result of creating the folder is not checked; AppPath is kept either way.
    QDir().mkdir(AppPath);
  }
  return AppPath;
}

QString TBRX_App::SubFolder(QString& field, const char* name) {
  if (field.trimmed().isEmpty()) {
    const QString app = GetAppPath();
    // A slash is added only when the application path lacks one: the root "/" gives "/conf".
    field = app + (app.endsWith('/') ? "" : "/") + name;
    QDir().mkdir(field);
  }
  return field;
}

QString TBRX_App::GetConfPath() { return SubFolder(ConfPath, "conf"); }
QString TBRX_App::GetLogPath() { return SubFolder(LogPath, "log"); }
QString TBRX_App::GetLibPath() { return SubFolder(LibPath, "lib"); }

void TBRX_App::GravarLog(const QString& msg, TVekDBConnection* conn) {
  QString id;
  GravarLog(id, msg, conn);
}

void TBRX_App::GravarLog(QString& logID, const QString& msg, TVekDBConnection* conn) {
  QString rowID;
  // Everything below runs inside a catch-all, so logging never throws to the caller; if a failure
  // happens, logID may be left unchanged.
  try {
    // With no connection given, the application's own is used; with none at all, the row goes only
    // to standard error.
    if (conn == nullptr) conn = Conexao;
    const QDateTime when = QDateTime::currentDateTime();
    if (conn == nullptr) {
      LogRowLost(rowID, "no database connection", msg);
    } else {
      try {
        // The row ID comes from the sequence before the insert, so it can be returned even while
        // the insert is deferred; if the sequence fails, the ID stays empty.
        rowID = conn->GetSequence("GEN_SYS_LOG_ID");
        // On SQLite a thread that is writing in a transaction would wait for itself: the row is then
        // written once that transaction has ended, committed or rolled back (it is kept either way).
        conn->AfterOwnWrite([conn, rowID, when, msg] { StoreLogRow(*conn, rowID, when, msg); },
                            LostNote(rowID, "the thread ended inside its transaction", msg));
      } catch (const std::exception& e) {
        LogRowLost(rowID, ExceptionMessage(e), msg);
      }
    }
    // Outside console programs nothing is printed; logID gets the row ID, which may be empty.
    if (!ConsoleProgram) {
      logID = rowID;
      return;
    }
    QString block;
    block += " Cód. Log: " + rowID + '\n';
    block += "Data Hora: " + when.toString("dd-MM-yyyy HH:mm:ss zzz") + '\n';
    // An empty message prints a placeholder line.
    QString line = msg.isEmpty() ? QStringLiteral("Log sem mensagem") : QString();
    for (QChar c : msg) {
      if (c == '\n') {
        block += line + '\n';
        // Each line after a newline is indented 11 spaces to sit under the header values: "a\nb"
        // prints "a", then eleven spaces and "b".
        line = QString(kLogIndent, ' ');
      } else {
        line += c;
      }
    }
    // A last line of only blanks, such as the indent left by a trailing newline, is dropped.
    if (!line.trimmed().isEmpty()) block += line + '\n';
    block += QString(kLogRuleWidth, '*') + '\n';
    const QByteArray bytes = block.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    logID = rowID;
  } catch (...) {
  }
}
