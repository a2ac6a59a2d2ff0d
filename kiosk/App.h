#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"

/// The kiosk's application object: database.ini read (and completed), the main connection, the
/// parameter sets, the finance, billing and security objects; once connected, the company record and
/// the receipt printer. Holds no INI helper: every INI read goes through TBRX_FuncoesINI's static
/// operations. The kiosk program never releases it; tests do.
class TNV31FinFuncoesGUI;

class TApp : public TBRX_App {
 public:
  /// The prefix of the kiosk's HANDLE25 keys (15 characters).
  static constexpr const char* kPrefixoHandle25 = "100000000000000";

  /// Reads conf/database.ini below the application folder of `executablePath` (the running program
  /// when empty), writing missing keys back with their defaults, and builds everything the kiosk
  /// needs before it connects. Connects nothing.
  explicit TApp(const QString& executablePath = QString());
  ~TApp() override;

  /// Connects the main connection, opens the company record (the first SEG_EMPRESA row by ID; an empty
  /// table leaves it open and empty) and creates the receipt printer, inactive, with the model and port
  /// of CONFIG.INI; the text model always writes to log/log_impressora.txt. Failures reach the caller.
  void Conectar();

  /// A new HANDLE25 key for a table: the kiosk's prefix and the next number of `getgenerator`.
  QString GerarID(const QString& tableName) override;
  /// The general form: `prefixo` followed by the next `getgenerator` number of that prefix and table,
  /// zero-padded to 10 digits. Any failure gives the empty key and raises nothing.
  QString GerarID(const QString& prefixo, const QString& tableName);

  /// Database kind from database.ini.
  TVekDBType TipoBanco = dbtFirebird;
  /// The connector's configuration lines.
  QStringList ParametrosConexao;
  /// The operator cash register the terminal check opened for this terminal; empty until then.
  QString CaixaOperadorID;
  /// The finance routines (also FinFuncoes) with the operator register's openings through its form.
  TNV31FinFuncoesGUI& FinFuncoesGUI();

 private:
  struct Objetos;
  std::unique_ptr<Objetos> FObjetos;
};

/// The kiosk's application object: the global App(). Raises when the program has none.
TApp& AppQuiosque();
