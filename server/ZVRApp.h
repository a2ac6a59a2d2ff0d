#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"

class TZVRParametroGlobal;
class TNV31FinParametroGlobal;
class TSQLQuery;

/// The server's application object: database.ini read (and completed), the main connection, the
/// parameter sets and, once connected, the company record. Console program: GravarLog prints its
/// blocks on standard output.
class TZVRApp : public TBRX_App {
 public:
  /// Reads conf/database.ini below the application folder of `executablePath` (the running program
  /// when empty), writing missing keys back with their defaults, and builds the connector and the
  /// parameter sets. Does not connect.
  explicit TZVRApp(const QString& executablePath = QString());
  /// Releases the company record, the parameter sets, the configuration lines and the connection.
  ~TZVRApp() override;

  /// Connects the main connection (raises when it cannot), prepares the lib folder and its OpenSSL
  /// folder name, and opens the company record (first SEG_EMPRESA row by ID; none leaves it empty).
  void Conectar();

  /// Database kind from database.ini.
  TVekDBType TipoBanco = dbtFirebird;
  /// The connector's configuration lines.
  QStringList ParametrosConexao;
  /// Folder of the TLS libraries handed to the network layer ("<lib>/OpenSSL"); set by Conectar.
  QString PastaOpenSSL;

 private:
  std::unique_ptr<TVekDBConnection> FConexao;
  std::unique_ptr<TZVRParametroGlobal> FParametroGlobal;
  std::unique_ptr<TNV31FinParametroGlobal> FFinParametroGlobal;
  std::unique_ptr<TSQLQuery> FEmpresa;
};
