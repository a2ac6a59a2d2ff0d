#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

#include "framework/VekDBConnection.h"
#include "platform/sql/FieldDef.h"
#include "platform/sql/FieldType.h"

/// The connector's schema statements per database kind, built without a connection: column-type texts,
/// catalogue lookups (with bound values) and the statements that create or change tables. Every table,
/// column and constraint name is checked to be a plain identifier before it goes into a statement.
namespace VekDBSchema {

/// Longest table, column or constraint name accepted in a statement.
inline constexpr int kMaxIdentifierLength = 63;

/// Longest foreign-key name that a Firebird database takes.
inline constexpr int kFirebirdMaxForeignKeyName = 26;

/// Upper case of the letters a to z only, as names go into statements.
QString Upper(const QString& s);

/// Throws EDatabaseError naming the value unless `name` is a plain identifier: ASCII letters, digits and
/// "_", not starting with a digit, 1 to kMaxIdentifierLength characters. `role` says what the name is
/// for ("tabela", "campo", ...).
void CheckIdentifier(const QString& role, const QString& name);

/// "Função(<operation>) não implementada para o banco <kind>".
QString NotImplementedMessage(const QString& operation, TVekDBType kind);

/// Column-type text of a field type for a database kind; throws for the SQLite types it lacks.
QString FieldTypeSQL(TVekDBType kind, TFieldType type, int size, bool notNull);

/// A catalogue lookup: the statement and the values bound to its parameters. Sql is empty for a kind
/// that has no such lookup.
struct TLookup {
  QString Sql;
  QList<std::pair<QString, QVariant>> Params;
};

TLookup TableExistsLookup(TVekDBType kind, const QString& databaseName, const QString& tableName);
TLookup FieldExistsLookup(TVekDBType kind, const QString& databaseName, const QString& tableName,
                          const QString& fieldName);
/// Firebird and SQL Server only.
TLookup ForeignKeyExistsLookup(TVekDBType kind, const QString& fkName);
/// One row describing the column: NM_COLUNA, TP_COLUNA and, per kind, NU_TAMANHO, NU_PRECISAO, NU_ESCALA,
/// FL_OBRIGATORIO, FL_OBRIGATORIO_DOMINIO (Firebird) or FL_NULO (SQL Server).
TLookup ColumnLookup(TVekDBType kind, const QString& databaseName, const QString& tableName, const QString& fieldName);

/// Field definitions from a catalogue row: the field type is the one the schema helpers use to make such a
/// column on that kind; Size is the length in characters for text columns, 0 otherwise; FieldNo is 1, the
/// column's place in a query that reads it alone.
TFieldDef DescribeFirebirdColumn(const QString& name, int fieldType, int scale, int charLength, bool notNull);
TFieldDef DescribeMSSQLColumn(const QString& name, const QString& dataType, qint64 charMaxLength, bool notNull);
TFieldDef DescribeSQLiteColumn(const QString& name, const QString& declaredType, bool notNull);

/// SQL Server's own text for a column's type as its catalogue lists it: "varchar(30)", "varbinary(max)",
/// "numeric(15,2)", "datetime".
QString MSSQLNativeType(const QString& dataType, qint64 charMaxLength, int precision, int scale);

/// "create table" (and, for Firebird and SQL Server with a key, the primary-key constraint), in order.
QStringList CreateTableStatements(TVekDBType kind, const QString& tableName, const QString& keyName,
                                  const QString& keyTypeSql, bool createPK, bool autoInc);
QString AddFieldStatement(const QString& tableName, const QString& fieldName, const QString& typeSql);
/// Firebird and SQL Server.
QString ForeignKeyStatement(TVekDBType kind, const QString& fkName, const QString& tableName, const QString& fieldName,
                            const QString& refTableName, const QString& refFieldName);
/// Fills the column's empty values with the bound parameter DefValue.
QString FillNullsStatement(const QString& tableName, const QString& fieldName);
/// Firebird: makes the column NOT NULL or nullable.
QString FirebirdNullabilityStatement(const QString& tableName, const QString& fieldName, bool notNull);
/// SQL Server: ALTER COLUMN with the column-type text of the column's field definition. Throws, naming the
/// operation, when that text would not rebuild the column's present type (`nativeType`), so that changing
/// the nullability never changes the type.
QString MSSQLNullabilityStatement(const QString& operation, const QString& tableName, const QString& fieldName,
                                  const TFieldDef& def, const QString& nativeType, bool notNull);
QString PrimaryKeyStatement(const QString& tableName, const QString& fieldName);

}  // namespace VekDBSchema
