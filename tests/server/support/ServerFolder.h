#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/TestDatabase.h"

/// An application folder for the server in a temporary directory: <dir>/bin holds the program (a
/// copy, since the folders derive from the executable's real path), <dir>/conf its database.ini.
class ServerFolder {
 public:
  /// `sub` adds a folder level (with a blank, say) below the temporary directory.
  explicit ServerFolder(const QString& sub = QString()) {
    root_ = sub.isEmpty() ? tmp_.path() : tmp_.path() + "/" + sub;
    QDir().mkpath(root_ + "/bin");
  }
  const QString& Root() const { return root_; }
  QString Conf() const { return root_ + "/conf/database.ini"; }

  /// Copies `program` into bin/ and returns the copy's path.
  QString Instalar(const QString& program) {
    const QString target = root_ + "/bin/" + QFileInfo(program).fileName();
    QFile::remove(target);
    QFile::copy(program, target);
    QFile::setPermissions(target, QFile::permissions(program));
    return target;
  }

  /// Writes conf/database.ini for `db`, or for a Firebird server that does not answer.
  void DatabaseIni(const TestDatabase* db, int firebirdPort = 3050) {
    QDir().mkpath(root_ + "/conf");
    QFile f(Conf());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QString text = "[CONN_01]\n";
    if (db != nullptr && db->kind() == TestDatabase::Kind::SQLite) {
      text += "driver=SQLite3\ndatabase=" + db->Path() + "\n";
    } else {
      text += "driver=FB\nserver=127.0.0.1\ndatabase=" + (db ? db->Path() : root_ + "/data/nada.fdb") +
              "\nusername=SYSDBA\npassword=" + TestDatabase::FirebirdPassword() +
              "\nCharset=UTF8\nSQLDialect=3\nWireCompression=False\nport=" + QString::number(firebirdPort) + "\n";
    }
    f.write(text.toUtf8());
  }

 private:
  QTemporaryDir tmp_;
  QString root_;
};
