#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"

/// A fresh database made from db/ for one test suite: Firebird on the local server or an SQLite file.
class TestDatabase {
 public:
  enum class Kind { Firebird, SQLite };

  /// Creates the database, with the rows of `seeds` (SQL files); throws Exception when the server,
  /// the DDL or a seed fails.
  TestDatabase(Kind kind, const QString& name, const QStringList& seeds = {});
  ~TestDatabase();

  Kind kind() const { return kind_; }
  TVekDBType Type() const { return kind_ == Kind::Firebird ? dbtFirebird : dbtSQLite3; }
  const QString& Path() const { return path_; }
  /// The SQL builder's dialect of the kind.
  TDBName Dialect() const { return kind_ == Kind::Firebird ? dbnFirebird : dbnSQLite; }
  /// The connector's configuration lines for this database; a Firebird database is reached on `port`
  /// (a fault proxy's, say) instead of the server's own.
  QString ConfigText(quint16 port = 3050) const;
  /// The lines of a database of the same kind that cannot be reached: nothing listens on the
  /// server's port, or the file is not there.
  QString UnreachableConfigText() const;
  /// A new connector, configured and connected.
  std::unique_ptr<TVekDBConnection> Connect() const;
  /// Runs statements (separated by ";") in one committed transaction, for seeding rows.
  void Exec(const QString& script) const;
  /// The first column of the first row of a query, as text ("" when there is no row).
  QString Scalar(const QString& sql) const;

  static QString FirebirdPassword();

 private:
  Kind kind_;
  QString path_;
  QTemporaryDir tempDir_;
};

/// An application object over a test database, with its folders in a temporary directory.
class TestApp : public TBRX_App {
 public:
  explicit TestApp(const TestDatabase& db);
  ~TestApp() override;
  std::unique_ptr<TVekDBConnection> connection;
  QTemporaryDir dir;
};
