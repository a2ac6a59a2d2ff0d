/*
 * The methods here either answer a question by running a VekDBSchema lookup through HasRow or
 * ReadColumn, or build a VekDBSchema statement and execute it. Most change methods keep one order:
 * refuse a kind they do not serve, check the names, confirm what must exist, return quietly when
 * the change is already in place, and only then execute. HasRow and ReadColumn share one pattern:
 * build the lookup for the connection's kind, bind each parameter by name, open, read and close.
 */
#include "framework/VekDBConnection.h"
#include "framework/VekDBSchemaSql.h"
#include "platform/Exception.h"

// Schema helpers of the connector: look tables, columns and foreign keys up in the database's catalogue, and
// create or change them. Names are checked to be plain identifiers before they go into a statement, and the
// lookups bind the names they compare; every change statement runs through ExecuteScript, committed at once.

using namespace VekDBSchema;

namespace {

// True only for Firebird and SQL Server, the two kinds the foreign-key, nullability and
// primary-key changes serve; every other kind, SQLite included, gets an error from those methods.
bool ServesChanges(TVekDBType kind) { return kind == dbtFirebird || kind == dbtMSSQLServer; }

/// Runs a catalogue lookup and tells whether it returned a row. A kind without the lookup opens a query
/// without text, and the data-access layer's error for that reaches the caller.
bool HasRow(TVekDBConnection& conn, const TLookup& lookup, TSQLTransaction* transaction) {
  // The Firebird catalogue keeps names of up to 31 characters: a longer one is not there, and as a
  // parameter it would not even fit the catalogue's column.
  constexpr int kFirebirdNameLength = 31;
  // A name over 31 characters answers false at once, with no query: a 40-character table name, for
  // example, is reported missing on Firebird.
  if (conn.DBType() == dbtFirebird) {
    for (const auto& [name, value] : lookup.Params)
      if (value.toString().size() > kFirebirdNameLength) return false;
  }
  auto query = conn.NewQuery(lookup.Sql, transaction);
  // Each parameter the lookup carries is bound by its name, so the lookup's SQL text and its
  // parameter list must use the same names.
  for (const auto& [name, value] : lookup.Params) query->ParamByName(name).SetValue(value);
  query->Open();
  // Only whether a row came back matters; the row's content is not read.
  const bool found = !query->IsEmpty();
  query->Close();
  return found;
}

/// A column's field definition and, for SQL Server, its type as the catalogue lists it.
struct TColumn {
  TFieldDef Def;
  // Empty for Firebird and SQLite; MSSQLNullabilityStatement compares it with the type rebuilt
  // from Def.
  QString NativeType;
};

/// The column as the catalogue describes it.
TColumn ReadColumn(TVekDBConnection& conn, const QString& tableName, const QString& fieldName,
                   TSQLTransaction* transaction) {
  const TVekDBType kind = conn.DBType();
  // The column names read below (NM_COLUNA, TP_COLUNA and the rest) are the aliases ColumnLookup
  // gives each kind, so the two must change together.
  const TLookup lookup = ColumnLookup(kind, conn.DatabaseName, tableName, fieldName);
  auto query = conn.NewQuery(lookup.Sql, transaction);
  for (const auto& [name, value] : lookup.Params) query->ParamByName(name).SetValue(value);
  query->Open();
  // An empty result is an error rather than an empty definition.
  if (query->IsEmpty())
    throw EDatabaseError("A o campo \"" + fieldName + "\" não existe na tabela \"" + Upper(tableName) + "\".");
  TColumn column;
  const QString name = query->FieldByName("NM_COLUNA").AsString();
  switch (kind) {
    case dbtFirebird:
      // The column is required when either the column itself or the domain it is based on carries
      // the NOT NULL flag.
      column.Def = DescribeFirebirdColumn(name, query->FieldByName("TP_COLUNA").AsInteger(),
                                          query->FieldByName("NU_ESCALA").AsInteger(),
                                          query->FieldByName("NU_TAMANHO").AsInteger(),
                                          query->FieldByName("FL_OBRIGATORIO").AsInteger() == 1 ||
                                              query->FieldByName("FL_OBRIGATORIO_DOMINIO").AsInteger() == 1);
      break;
    case dbtMSSQLServer: {
      const QString dataType = query->FieldByName("TP_COLUNA").AsString();
      const qint64 length = query->FieldByName("NU_TAMANHO").AsLargeInt();
      column.Def = DescribeMSSQLColumn(name, dataType, length,
                                       query->FieldByName("FL_NULO").AsString().trimmed().toUpper() == "NO");
      // The full type text is kept (varchar of length 50 gives varchar(50)) so that a nullability
      // change can check it rebuilds the same type.
      column.NativeType = MSSQLNativeType(dataType, length, query->FieldByName("NU_PRECISAO").AsInteger(),
                                          query->FieldByName("NU_ESCALA").AsInteger());
      break;
    }
    // SQLite and any other kind land here; ColumnLookup builds no query text for kinds besides the
    // three.
    default:
      column.Def = DescribeSQLiteColumn(name, query->FieldByName("TP_COLUNA").AsString(),
                                        query->FieldByName("FL_OBRIGATORIO").AsInteger() != 0);
      break;
  }
  query->Close();
  return column;
}

/// The column of an existing table; a missing table or column is an error.
TColumn ExistingColumn(TVekDBConnection& conn, const QString& tableName, const QString& fieldName,
                       TSQLTransaction* transaction) {
  // Table and column are checked separately so the error tells which one is missing; ReadColumn
  // alone would only report the column.
  if (!conn.TableExists(tableName, transaction))
    throw EDatabaseError("A tabela \"" + Upper(tableName) + "\" não existe.");
  if (!conn.FieldExists(tableName, fieldName, transaction))
    throw EDatabaseError("A o campo \"" + fieldName + "\" não existe na tabela \"" + Upper(tableName) + "\".");
  return ReadColumn(conn, tableName, fieldName, transaction);
}

}  // namespace

QString TVekDBConnection::GetFieldTypeSQL(TFieldType fieldType, int size, bool notNull) const {
  // Uses the connection's own kind; the text is empty for a type the kind has no mapping for.
  return FieldTypeSQL(dbType_, fieldType, size, notNull);
}

bool TVekDBConnection::TableExists(const QString& tableName, TSQLTransaction* transaction) {
  // DatabaseName is only compared on SQL Server, where the catalogue lists tables per database.
  return HasRow(*this, TableExistsLookup(dbType_, DatabaseName, tableName), transaction);
}

bool TVekDBConnection::FieldExists(const QString& tableName, const QString& fieldName, TSQLTransaction* transaction) {
  // A missing table answers false before the column lookup runs.
  if (!TableExists(tableName, nullptr)) return false;
  return HasRow(*this, FieldExistsLookup(dbType_, DatabaseName, tableName, fieldName), transaction);
}

bool TVekDBConnection::ForeignKeyExists(const QString& fkName, TSQLTransaction* transaction) {
  // SQLite gets its own message; kinds other than Firebird and SQL Server get the generic one.
  if (dbType_ == dbtSQLite3) throw EDatabaseError("Banco SQLite3 sem suporte a ForeignKey.");
  if (!ServesChanges(dbType_)) throw EDatabaseError("Error: CONN-0009\rFunção não existe para o DB");
  return HasRow(*this, ForeignKeyExistsLookup(dbType_, fkName), transaction);
}

std::unique_ptr<TFieldDef> TVekDBConnection::GetFieldDef(const QString& tableName, const QString& fieldName,
                                                         TSQLTransaction* transaction) {
  // Returns a heap copy of the definition; the SQL Server native type is dropped.
  return std::make_unique<TFieldDef>(ExistingColumn(*this, tableName, fieldName, transaction).Def);
}

void TVekDBConnection::CreateTable(const QString& tableName, TSQLTransaction* transaction) {
  // Default key name, with a key constraint and auto-increment.
  CreateTablePK(tableName, true, true, transaction);
}

void TVekDBConnection::CreateTablePK(const QString& tableName, bool createPK, bool autoInc,
                                     TSQLTransaction* transaction) {
  // ftUnknown and size 0 make CreateTableEx fall back to the default key type and size.
  CreateTableEx(tableName, DefaultPKName, createPK, autoInc, TFieldType::ftUnknown, 0, transaction);
}

void TVekDBConnection::CreateTableEx(const QString& tableName, const QString& pkName, bool createPK, bool autoInc,
                                     TFieldType pkType, int pkSize, TSQLTransaction* transaction) {
  Log("Criando a tabela " + tableName);
  // An empty key name falls back to the default.
  const QString keyName = pkName.isEmpty() ? DefaultPKName : pkName;
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("chave primária", keyName);
  // An existing table is left as it is, with no check that its key matches the one asked for.
  if (TableExists(tableName, nullptr)) return;
  const TFieldType keyType = pkType != TFieldType::ftUnknown ? pkType : DefaultPKType;
  // Zero or a negative size takes the default.
  const int keySize = pkSize > 0 ? pkSize : DefaultPKSize;
  // The test looks at the type as passed, so it applies only when ftString or ftGuid is asked for
  // explicitly and the size is still zero after the default.
  if ((pkType == TFieldType::ftString || pkType == TFieldType::ftGuid) && keySize == 0)
    throw EDatabaseError("O tamanho do field deve ser maior que zero para os tipos: ftString e ftGuid.");
  const QStringList statements =
      CreateTableStatements(dbType_, tableName, keyName, GetFieldTypeSQL(keyType, keySize, true), createPK, autoInc);
  // Statements run one by one in the order built: the create first, then on Firebird and SQL
  // Server the key constraint.
  for (const QString& statement : statements) ExecuteScript(statement, transaction);
}

void TVekDBConnection::AddField(const QString& tableName, const QString& fieldName, TFieldType fieldType, int size,
                                bool notNull, TSQLTransaction* transaction) {
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  // An existing column is left unchanged, even if its type or nullability differs from the one
  // asked for.
  if (FieldExists(tableName, fieldName, transaction)) return;
  ExecuteScript(AddFieldStatement(tableName, fieldName, GetFieldTypeSQL(fieldType, size, notNull)), transaction);
}

void TVekDBConnection::addForeignKey(const QString& fkName, const QString& tableName, const QString& fieldName,
                                     const QString& refTableName, const QString& refFieldName,
                                     TSQLTransaction* transaction) {
  // This change refuses every kind except Firebird and SQL Server before any name is checked.
  if (!ServesChanges(dbType_)) throw EDatabaseError(NotImplementedMessage("addForeignKey", dbType_));
  CheckIdentifier("chave estrangeira", fkName);
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  CheckIdentifier("tabela referenciada", refTableName);
  CheckIdentifier("campo referenciado", refFieldName);
  // Both tables are checked before any column, so a missing table is reported as such rather than
  // as a missing column.
  for (const QString& table : {tableName, refTableName})
    if (!TableExists(table, transaction)) throw EDatabaseError("Tabela \"" + table + "\" não existe.");
  for (const auto& [table, field] : {std::pair{tableName, fieldName}, std::pair{refTableName, refFieldName}})
    if (!FieldExists(table, field, transaction))
      throw EDatabaseError("Campo \"" + field + "\" não existe na tabela \"" + table + "\".");
  // An existing constraint of the name ends the call without error, before the Firebird length
  // check.
  if (ForeignKeyExists(fkName, transaction)) return;
  if (dbType_ == dbtFirebird && fkName.size() > kFirebirdMaxForeignKeyName)
    throw EDatabaseError("O tamanho do nome de uma ForeignKey para o banco Firebird é de no máximo 26 caracteres.");
  // In a transaction of its own, committed at once, whatever transaction the checks ran in.
  ExecuteScript(ForeignKeyStatement(dbType_, fkName, tableName, fieldName, refTableName, refFieldName), nullptr);
}

void TVekDBConnection::setFieldNotNull(const QString& tableName, const QString& fieldName, const QVariant& defValue,
                                       TSQLTransaction* transaction) {
  if (!ServesChanges(dbType_)) throw EDatabaseError(NotImplementedMessage("setFieldNotNull", dbType_));
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  QString change;
  // Firebird changes nullability without restating the type, so no column read is needed.
  if (dbType_ == dbtFirebird) {
    change = FirebirdNullabilityStatement(tableName, fieldName, true);
  } else {
    // SQL Server's ALTER COLUMN must restate the type, so the column is read and the statement
    // rebuilt from it; a type that cannot be rebuilt throws here, before any row is filled.
    const TColumn column = ExistingColumn(*this, tableName, fieldName, transaction);
    change = MSSQLNullabilityStatement("setFieldNotNull", tableName, fieldName, column.Def, column.NativeType, true);
  }
  {
    // The empty values are filled and committed first: the column cannot become NOT NULL while they remain.
    auto fill = NewQuery(QString(), transaction);
    // The fill query applies and commits its own update, so the rows are filled even if the change
    // that follows fails.
    fill->Options = TSQLQueryOption::sqoAutoApplyUpdates | TSQLQueryOption::sqoAutoCommit;
    fill->SetSQL(FillNullsStatement(tableName, fieldName));
    // The default value is bound, not written into the text; it must be a value the column
    // accepts.
    fill->ParamByName("DefValue").SetValue(defValue);
    fill->ExecSQL();
  }
  ExecuteScript(change, transaction);
}

void TVekDBConnection::setFieldNull(const QString& tableName, const QString& fieldName, TSQLTransaction* transaction) {
  if (!ServesChanges(dbType_)) throw EDatabaseError(NotImplementedMessage("setFieldNull", dbType_));
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  QString change;
  if (dbType_ == dbtFirebird) {
    change = FirebirdNullabilityStatement(tableName, fieldName, false);
  } else {
    // Same rebuild as in setFieldNotNull, here producing the type without NOT NULL.
    const TColumn column = ExistingColumn(*this, tableName, fieldName, transaction);
    change = MSSQLNullabilityStatement("setFieldNull", tableName, fieldName, column.Def, column.NativeType, false);
  }
  ExecuteScript(change, transaction);
}

void TVekDBConnection::setFieldPK(const QString& tableName, const QString& fieldName, TSQLTransaction* transaction) {
  if (!ServesChanges(dbType_)) throw EDatabaseError(NotImplementedMessage("setFieldPK", dbType_));
  // The names are checked inside PrimaryKeyStatement; no existence check is made, so a missing
  // table or column fails in the database.
  ExecuteScript(PrimaryKeyStatement(tableName, fieldName), transaction);
}
