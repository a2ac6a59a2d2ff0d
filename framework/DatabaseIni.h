#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "framework/VekDBConnection.h"
#include "platform/sql/SqlDialect.h"

class TBRX_App;

/// Which program reads database.ini: the SQL Server lines differ between the two.
enum class TDatabaseIniProgram { Server, Kiosk };

/// What database.ini (section CONN_01) yields: the connector's lines, the kind and the builder dialect.
struct TDatabaseIni {
  QStringList ParametrosConexao;
  TVekDBType TipoBanco = dbtFirebird;
  TDBName DialetoSQL = dbnMSSQL;

  /// Reads conf/database.ini of the application, writing every missing or empty key the chosen kind
  /// uses back with its default. The driver name is matched without regard to letter case; an
  /// unknown one raises Exception, naming the accepted ones.
  static TDatabaseIni Ler(TBRX_App& app, TDatabaseIniProgram program);
  /// The main connection: kind, 64-bit key columns and the configuration lines loaded; not connected.
  std::unique_ptr<TVekDBConnection> CriarConexao() const;
};
