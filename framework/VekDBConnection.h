#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/DateTime.h"
#include "platform/sql/FieldDef.h"
#include "platform/sql/FieldType.h"
#include "platform/sql/SqlConnection.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"

/// Database kinds, in the order their numbers are stored.
enum TVekDBType {
  dbtFirebird = 0,
  dbtMSSQLServer = 1,
  dbtOracle = 2,
  dbtPostgreSQL = 3,
  dbtSQLite3 = 4,
  dbtODBC = 5,
  dbtSybase = 6,
  dbtMySQL51 = 7,
  dbtMySQL55 = 8,
  dbtMySQL80 = 9,
};

/// The kind's name as messages show it ("dbtSQLite3").
QString VekDBTypeName(TVekDBType kind);

/// One database connection of one kind: configuration lines, transactions and queries, generators,
/// server time, scripts, schema helpers and clones. Any thread may use it: every transaction holds a
/// session of its own thread, and a query without a transaction runs in a transaction of its own.
class TVekDBConnection {
 public:
  explicit TVekDBConnection(TVekDBType kind);
  virtual ~TVekDBConnection();
  TVekDBConnection(const TVekDBConnection&) = delete;
  TVekDBConnection& operator=(const TVekDBConnection&) = delete;

  virtual void Log(const QString& msg);
  virtual bool Connected();
  virtual bool Connect();
  virtual void Disconnect();
  virtual void ExecuteScript(const QString& script, TSQLTransaction* transaction = nullptr);
  /// The generator's next value. With a transaction, read in it: a generator stands outside every
  /// transaction (the value is taken also when the transaction rolls back), so this only spares a
  /// transaction of its own. SQLite3 always advances its sequence in a transaction of its own.
  virtual QString GetSequence(const QString& name, TSQLTransaction* transaction = nullptr);
  virtual std::unique_ptr<TSQLQuery> NewQuery(const QString& sql, TSQLTransaction* transaction = nullptr);
  virtual std::unique_ptr<TSQLQuery> OpenTable(const QString& tableName, bool doOpen, int packetRecords,
                                               TSQLTransaction* transaction = nullptr);
  virtual TDateTime GetServerTime();
  virtual TDateTime GetServerDate();
  /// The database server's time; with a transaction, read in it (the server's time is taken per
  /// statement, so the answer is the same).
  virtual TDateTime GetServerDateTime(TSQLTransaction* transaction = nullptr);

  // Schema helpers.
  virtual void CreateTable(const QString& tableName, TSQLTransaction* transaction = nullptr);
  virtual void CreateTablePK(const QString& tableName, bool createPK, bool autoInc,
                             TSQLTransaction* transaction = nullptr);
  virtual void CreateTableEx(const QString& tableName, const QString& pkName, bool createPK, bool autoInc,
                             TFieldType pkType, int pkSize, TSQLTransaction* transaction = nullptr);
  virtual void AddField(const QString& tableName, const QString& fieldName, TFieldType fieldType, int size,
                        bool notNull, TSQLTransaction* transaction = nullptr);
  virtual void addForeignKey(const QString& fkName, const QString& tableName, const QString& fieldName,
                             const QString& refTableName, const QString& refFieldName,
                             TSQLTransaction* transaction = nullptr);
  virtual void setFieldNotNull(const QString& tableName, const QString& fieldName, const QVariant& defValue,
                               TSQLTransaction* transaction = nullptr);
  virtual void setFieldNull(const QString& tableName, const QString& fieldName, TSQLTransaction* transaction = nullptr);
  virtual void setFieldPK(const QString& tableName, const QString& fieldName, TSQLTransaction* transaction = nullptr);
  QString GetFieldTypeSQL(TFieldType fieldType, int size, bool notNull) const;
  std::unique_ptr<TFieldDef> GetFieldDef(const QString& tableName, const QString& fieldName,
                                         TSQLTransaction* transaction = nullptr);
  bool TableExists(const QString& tableName, TSQLTransaction* transaction = nullptr);
  bool FieldExists(const QString& tableName, const QString& fieldName, TSQLTransaction* transaction = nullptr);
  bool ForeignKeyExists(const QString& fkName, TSQLTransaction* transaction = nullptr);

  /// A new transaction on the current connection, not started; the caller owns it.
  std::unique_ptr<TSQLTransaction> NewTransaction();
  void LoadConfig(const QString& text);
  QString GetConfigText() const;
  /// A new connected connector of the same kind and configuration; the caller owns it.
  std::unique_ptr<TVekDBConnection> CloneConnection();
  /// Runs `work`, a write of its own on this database, at once; on SQLite, while the calling thread
  /// writes this database in a transaction (on any connector), right after that transaction ends:
  /// the write would otherwise wait for the thread itself. `lostNote` goes to standard error should
  /// the thread end before.
  void AfterOwnWrite(std::function<void()> work, const QString& lostNote);

  TVekDBType DBType() const { return dbType_; }
  /// The current connection object; none before the first Connect.
  TSQLConnection* Connection() const { return connection_.get(); }
  /// The connection's own transaction, made by the first Connect.
  TSQLTransaction* DefaultTransaction() const { return defaultTransaction_.get(); }
  const QStringList& ConfigLines() const { return configLines_; }
  const QStringList& DriverParams() const { return driverParams_; }
  /// The time limit of every call on the database: the line "Timeout=" (seconds, decimals allowed) of
  /// the configuration, 10 seconds when there is none or it is not a positive number. A call that
  /// outlasts it is aborted and fails like a lost connection (EDatabaseConnectionLost).
  std::chrono::milliseconds TimeLimit() const;

  QString Charset = "UTF8";
  QString DatabaseName;
  QString LibraryName;
  QString HostName;
  QString Password;
  QString UserName;
  TFieldType DefaultPKType = TFieldType::ftInteger;
  QString DefaultPKName = "ID";
  int DefaultPKSize = 0;
  std::function<void(const QString&)> OnLog;

 private:
  QString QtDriverName() const;
  TSQLConnectionSettings CurrentSettings() const;
  QString SqliteSequence(const QString& name);
  /// The highest ID of an SQLite table, "0" when it has no row or `table` is empty.
  QString HighestKey(const QString& table);

  TVekDBType dbType_;
  QStringList configLines_;
  QStringList driverParams_;
  std::unique_ptr<TSQLConnection> connection_;
  std::unique_ptr<TSQLTransaction> defaultTransaction_;
  std::unique_ptr<TSQLConnection> sequenceConnection_;
  std::mutex connectMutex_;
};
