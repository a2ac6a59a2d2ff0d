#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "framework/BRX_FuncoesINI.h"
#include "tests/support/TestDatabase.h"

namespace kiosk_fixture {

/// An application folder laid out as the kiosk's: the executable's place in bin/, conf/database.ini
/// and conf/CONFIG.INI, written as an installer or an operator would write them.
class KioskFolder {
 public:
  KioskFolder() { QDir().mkpath(Path("conf")); }

  QString ExecutablePath() const { return dir.path() + "/bin/ZelvorRuroDar"; }
  QString Path(const QString& relative) const { return dir.path() + "/" + relative; }

  /// database.ini over a Firebird test database, reached at `port` of 127.0.0.1.
  void WriteDatabaseIni(const TestDatabase& db, int port = 3050) const {
    const QString ini = Path("conf/database.ini");
    auto put = [&ini](const char* key, const QString& value) {
      TBRX_FuncoesINI::GravarIni(ini, "CONN_01", key, value);
    };
    put("driver", "FB");
    put("server", "127.0.0.1");
    put("database", db.Path());
    put("username", "SYSDBA");
    put("password", TestDatabase::FirebirdPassword());
    put("port", QString::number(port));
  }

  /// A key of CONFIG.INI.
  void SetConfig(const QString& section, const QString& key, const QString& value) const {
    TBRX_FuncoesINI::GravarIni(Path("conf/CONFIG.INI"), section, key, value);
  }

  QTemporaryDir dir;
};

}  // namespace kiosk_fixture
