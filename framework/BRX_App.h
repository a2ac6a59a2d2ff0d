#pragma once

#include <memory>

#include <QString>

#include "platform/sql/SqlDialect.h"

class TBRX_FuncoesINI;
class TVekDBConnection;
class TSQLQuery;
class TZVRParametroGlobal;
class TNV31FinParametroGlobal;
class TNV31FinParametroLocal;
class TZVRParametroLocal;
class TNV31FinFuncoes;
class TFuncoesFaturamento;
class TPosPrinter;
class TBRXSecSistemaBase;

/// Base of each program's application object: folders, INI helper, log writer, and the members
/// shared code reads (the server and the kiosk fill the ones they provide; the rest stay empty).
class TBRX_App {
 public:
  TBRX_App();
  virtual ~TBRX_App();
  TBRX_App(const TBRX_App&) = delete;
  TBRX_App& operator=(const TBRX_App&) = delete;

  virtual TBRX_FuncoesINI* GetFuncoesINI();
  QString GetAppPath();
  QString GetConfPath();
  QString GetLogPath();
  QString GetLibPath();
  QString GetNomeAplicacao() const { return NomeAplicacao; }
  qint16 GetSistemaID() const { return SistemaID; }

  /// Stores a SYS_LOG row through `conn` (or the main connection) and, in a console program, prints
  /// the log block. Hands back the row's ID in `logID`. Never raises.
  void GravarLog(QString& logID, const QString& msg, TVekDBConnection* conn = nullptr);
  /// GravarLog for callers that do not need the row's ID.
  void GravarLog(const QString& msg, TVekDBConnection* conn = nullptr);

  /// A new 25-character HANDLE25 key for a table (the kiosk provides it).
  virtual QString GerarID(const QString& tableName);

  // The App contract: members shared code reads. Each program owns what it sets here.
  TVekDBConnection* Conexao = nullptr;
  TDBName DialetoSQL = dbnMSSQL;
  TZVRParametroGlobal* ParametroGlobal = nullptr;
  TSQLQuery* Empresa = nullptr;
  TNV31FinParametroGlobal* FinParametroGlobal = nullptr;
  TNV31FinParametroLocal* FinParametroLocal = nullptr;
  TZVRParametroLocal* ParametroLocal = nullptr;
  TNV31FinFuncoes* FinFuncoes = nullptr;
  TFuncoesFaturamento* FuncoesFaturamento = nullptr;
  TPosPrinter* Impressora = nullptr;
  TBRXSecSistemaBase* Seguranca = nullptr;

  qint16 SistemaID = 0;
  QString NomeAplicacao;
  /// True in a console program (the server): GravarLog then prints its block on standard output.
  bool ConsoleProgram = false;
  /// The running executable; the folders derive from it. Tests point it elsewhere.
  QString ExecutablePath;

 protected:
  /// For an application object that, like the kiosk's, holds no INI helper.
  explicit TBRX_App(bool withIniHelper);

 private:
  QString SubFolder(QString& field, const char* name);

  QString AppPath;
  QString ConfPath;
  QString LibPath;
  QString LogPath;
  std::unique_ptr<TBRX_FuncoesINI> FuncoesINI;
};

/// The program's application object, set once at start-up.
TBRX_App* App();
void SetApp(TBRX_App* app);
