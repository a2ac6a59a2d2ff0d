/*
 * Builds the SQL the connector's schema code runs, without touching a connection: column type text
 * per kind, catalogue lookups that carry their parameters to be bound by name, column descriptions
 * from catalogue rows, and the change statements. Names are upper-cased with Upper before they
 * enter a parameter or a statement, matching catalogues that keep them in upper case. Each
 * statement builder checks its own identifiers, so it can be called without a prior check. Reading
 * and rebuilding meet in MSSQLNullabilityStatement, which compares FieldTypeSQL's text with
 * MSSQLNativeType's.
 */
#include "framework/VekDBSchemaSql.h"

#include "platform/Exception.h"

namespace VekDBSchema {

namespace {

using enum TFieldType;

bool IsAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(QChar c) { return c >= '0' && c <= '9'; }

/// A type text reduced for comparison: lower case, no blanks, without a trailing NOT NULL or NULL.
QString ComparableType(const QString& typeText) {
  QString s = typeText.toLower();
  s.remove(' ');
  // Example: "VARCHAR(50)NOT NULL" becomes "varchar(50)" and "TEXT NULL" becomes "text"; the NOT
  // NULL test comes first because that text also ends in null.
  if (s.endsWith("notnull"))
    s.chop(7);
  else if (s.endsWith("null"))
    s.chop(4);
  return s;
}

}  // namespace

QString Upper(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
  return out;
}

void CheckIdentifier(const QString& role, const QString& name) {
  // Empty names, names longer than kMaxIdentifierLength and names starting with a digit fail
  // before the loop.
  bool ok = !name.isEmpty() && name.size() <= kMaxIdentifierLength && !IsAsciiDigit(name[0]);
  // The loop stops at the first character outside letters, digits and underscore: "cliente_2"
  // passes, "cli-ente" and "1cliente" do not.
  for (int i = 0; ok && i < name.size(); ++i) ok = IsAsciiLetter(name[i]) || IsAsciiDigit(name[i]) || name[i] == '_';
  if (!ok)
    throw EDatabaseError(QStringLiteral("Nome de %1 inválido: \"%2\". Use letras, dígitos e \"_\", sem começar por "
                                        "dígito, com até %3 caracteres.")
                             .arg(role, name)
                             .arg(kMaxIdentifierLength));
}

QString NotImplementedMessage(const QString& operation, TVekDBType kind) {
  return "Função(" + operation + ") não implementada para o banco " + VekDBTypeName(kind);
}

QString FieldTypeSQL(TVekDBType kind, TFieldType type, int size, bool notNull) {
  // n holds the NOT NULL suffix most cases share; size only matters to strings.
  const QString n = notNull ? QStringLiteral(" NOT NULL") : QString();
  const QString sz = QString::number(size);
  switch (kind) {
    case dbtFirebird:
      switch (type) {
        case ftString:
          // Strings on Firebird carry their character set and collation, with NOT NULL between
          // them, where Firebird expects it ahead of COLLATE.
          return "VARCHAR(" + sz + ") CHARACTER SET ISO8859_1 " + (notNull ? "NOT NULL" : "") + " COLLATE PT_BR ";
        case ftSmallint:
          return "smallint" + n;
        case ftInteger:
          return "INT" + n;
        case ftBoolean:
          return "SMALLINT" + n;
        case ftFloat:
        case ftCurrency:
          // Float and currency share one fixed type with two decimals.
          return "NUMERIC(12,2)" + n;
        case ftDate:
          return "DATE" + n;
        case ftTime:
          return "TIME" + n;
        case ftDateTime:
          return "TIMESTAMP" + n;
        case ftBlob:
          // Blobs ignore notNull and size.
          return "BLOB SUB_TYPE 1 SEGMENT SIZE 16384 CHARACTER SET ISO8859_1 ";
        case ftLargeint:
          return "BIGINT" + n;
        case ftGuid:
          return "VARCHAR(32) " + n;
        default:
          return QString();
      }
    case dbtMSSQLServer:
      switch (type) {
        case ftString:
          // Up to 8000 gives VARCHAR(size), the largest length VARCHAR takes as a number; 9000
          // with notNull gives "TEXT NOT NULL".
          if (size <= 8000) return "VARCHAR(" + sz + ")" + (notNull ? "NOT NULL" : "");
          return QStringLiteral("TEXT ") + (notNull ? "NOT NULL" : "NULL");
        case ftSmallint:
          return "smallint" + n;
        case ftInteger:
          return "INT" + n;
        case ftBoolean:
          return "TINYINT" + n;
        case ftFloat:
        case ftCurrency:
          return "NUMERIC(12,2)" + n;
        case ftDate:
          return "DATE" + n;
        case ftTime:
          return "TIME" + n;
        // NOT NULL kept, so that making a date-time column NOT NULL does not leave it nullable.
        case ftDateTime:
          return "DATETIME" + n;
        // BINARY alone is one byte long and cuts every value; blobs need the variable maximum length.
        case ftBlob:
          return "VARBINARY(MAX)" + n;
        case ftLargeint:
          return "BIGINT" + n;
        case ftGuid:
          return "UNIQUEIDENTIFIER " + n;
        default:
          return QString();
      }
    case dbtSQLite3:
      switch (type) {
        case ftString:
          // A NOT NULL column gets a default, as do the integer, boolean and numeric types below,
          // since SQLite adds a NOT NULL column to an existing table only when it has a non-null
          // default.
          return QStringLiteral(" TEXT ") + (notNull ? "NOT NULL DEFAULT '' " : "NULL");
        case ftSmallint:
        case ftBlob:
        case ftLargeint:
          // These three types raise an error for SQLite instead of returning text.
          throw EDatabaseError("Tipo ftSmallint não implementado para SQLite.");
        case ftInteger:
          return QStringLiteral("INTEGER") + (notNull ? " NOT NULL DEFAULT 0 " : "");
        case ftBoolean:
          return QStringLiteral("BOOLEAN") + (notNull ? " NOT NULL DEFAULT 0 " : "");
        case ftFloat:
        case ftCurrency:
          return QStringLiteral("NUMERIC") + (notNull ? " NOT NULL  DEFAULT 0 " : "");
        case ftDate:
          return QString();
        case ftTime:
        case ftDateTime:
          return "DATETIME";
        case ftGuid:
          return "UNIQUEIDENTIFIER " + n;
        default:
          return QString();
      }
    default:
      return QString();
  }
}

TLookup TableExistsLookup(TVekDBType kind, const QString& databaseName, const QString& tableName) {
  switch (kind) {
    case dbtFirebird:
      // Firebird keeps unquoted names in upper case and compares them exactly, so the parameter is
      // upper-cased.
      return {"select RDB$RELATION_NAME   from RDB$RELATIONS   where RDB$RELATION_NAME = :TABLE_NAME",
              {{"TABLE_NAME", Upper(tableName)}}};
    case dbtMSSQLServer:
      // Only tables in the dbo schema of the named catalogue count.
      return {
          "SELECT * FROM information_schema.tables  where TABLE_CATALOG  = :CATALOG   and TABLE_SCHEMA = 'dbo'"
          "   and TABLE_NAME = :TABLE_NAME",
          {{"CATALOG", Upper(databaseName)}, {"TABLE_NAME", Upper(tableName)}}};
    // SQLite compares names without regard to case.
    case dbtSQLite3:
      return {"select name from sqlite_master where type = 'table' and upper(name) = :TABLE_NAME",
              {{"TABLE_NAME", Upper(tableName)}}};
    default:
      return {};
  }
}

TLookup FieldExistsLookup(TVekDBType kind, const QString& databaseName, const QString& tableName,
                          const QString& fieldName) {
  switch (kind) {
    case dbtFirebird:
      return {
          "select RDB$FIELD_NAME   from RDB$RELATION_FIELDS  where RDB$RELATION_NAME = :TABLE_NAME"
          "   and RDB$FIELD_NAME = :FIELD_NAME",
          {{"TABLE_NAME", Upper(tableName)}, {"FIELD_NAME", Upper(fieldName)}}};
    case dbtMSSQLServer:
      return {
          "select column_name FROM INFORMATION_SCHEMA.COLUMNS  where TABLE_CATALOG  = :CATALOG"
          "   and TABLE_SCHEMA = 'dbo'   and TABLE_NAME = :TABLE_NAME   and COLUMN_NAME = :FIELD_NAME",
          {{"CATALOG", Upper(databaseName)}, {"TABLE_NAME", Upper(tableName)}, {"FIELD_NAME", Upper(fieldName)}}};
    case dbtSQLite3:
      return {"select name from pragma_table_info(:TABLE_NAME) where upper(name) = :FIELD_NAME",
              {{"TABLE_NAME", Upper(tableName)}, {"FIELD_NAME", Upper(fieldName)}}};
    default:
      return {};
  }
}

TLookup ForeignKeyExistsLookup(TVekDBType kind, const QString& fkName) {
  switch (kind) {
    case dbtFirebird:
      // Any constraint of that name counts on Firebird, not only a foreign key, since the lookup
      // does not filter by constraint type.
      return {"select 0   from RDB$RELATION_CONSTRAINTS   where RDB$CONSTRAINT_NAME =  :FK_NAME",
              {{"FK_NAME", Upper(fkName)}}};
    case dbtMSSQLServer:
      // sys.foreign_keys covers the current database only, so no catalogue parameter is needed.
      return {"SELECT name   FROM sys.foreign_keys  where name = :FK_NAME", {{"FK_NAME", Upper(fkName)}}};
    default:
      return {};
  }
}

TLookup ColumnLookup(TVekDBType kind, const QString& databaseName, const QString& tableName, const QString& fieldName) {
  switch (kind) {
    case dbtFirebird:
      // The domain row in RDB$FIELDS carries type, scale, length and its own null flag; the column
      // row carries the column's null flag.
      return {
          "select rf.RDB$FIELD_NAME as NM_COLUNA, f.RDB$FIELD_TYPE as TP_COLUNA, f.RDB$FIELD_SCALE as NU_ESCALA,"
          " f.RDB$CHARACTER_LENGTH as NU_TAMANHO, rf.RDB$NULL_FLAG as FL_OBRIGATORIO,"
          " f.RDB$NULL_FLAG as FL_OBRIGATORIO_DOMINIO"
          " from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
          " where rf.RDB$RELATION_NAME = :TABLE_NAME and rf.RDB$FIELD_NAME = :FIELD_NAME",
          {{"TABLE_NAME", Upper(tableName)}, {"FIELD_NAME", Upper(fieldName)}}};
    case dbtMSSQLServer:
      // NUMERIC_PRECISION and NUMERIC_SCALE let MSSQLNativeType rebuild a type such as
      // numeric(12,2).
      return {
          "select COLUMN_NAME as NM_COLUNA, DATA_TYPE as TP_COLUNA, CHARACTER_MAXIMUM_LENGTH as NU_TAMANHO,"
          " NUMERIC_PRECISION as NU_PRECISAO, NUMERIC_SCALE as NU_ESCALA, IS_NULLABLE as FL_NULO"
          " from INFORMATION_SCHEMA.COLUMNS where TABLE_CATALOG = :CATALOG and TABLE_SCHEMA = 'dbo'"
          " and TABLE_NAME = :TABLE_NAME and COLUMN_NAME = :FIELD_NAME",
          {{"CATALOG", Upper(databaseName)}, {"TABLE_NAME", Upper(tableName)}, {"FIELD_NAME", Upper(fieldName)}}};
    case dbtSQLite3:
      return {
          "select name as NM_COLUNA, type as TP_COLUNA, \"notnull\" as FL_OBRIGATORIO"
          " from pragma_table_info(:TABLE_NAME) where upper(name) = :FIELD_NAME",
          {{"TABLE_NAME", Upper(tableName)}, {"FIELD_NAME", Upper(fieldName)}}};
    default:
      return {};
  }
}

TFieldDef DescribeFirebirdColumn(const QString& name, int fieldType, int scale, int charLength, bool notNull) {
  TFieldDef def;
  def.Name = name.trimmed();  // catalogue names are blank-padded
  def.Required = notNull;
  def.FieldNo = 1;
  // Type codes of the Firebird catalogue (RDB$FIELDS.RDB$FIELD_TYPE).
  constexpr int kShort = 7, kLong = 8, kFloat = 10, kDate = 12, kTime = 13, kChar = 14, kInt64 = 16, kBoolean = 23,
                kDouble = 27, kTimestamp = 35, kVarchar = 37, kBlob = 261;
  switch (fieldType) {
    case kShort:
    case kLong:
    case kInt64:
      // A scale marks NUMERIC and DECIMAL columns, which Firebird keeps in integers.
      if (scale < 0)
        def.DataType = ftFloat;
      else
        def.DataType = fieldType == kShort ? ftSmallint : fieldType == kLong ? ftInteger : ftLargeint;
      break;
    case kFloat:
    case kDouble:
      def.DataType = ftFloat;
      break;
    case kDate:
      def.DataType = ftDate;
      break;
    case kTime:
      def.DataType = ftTime;
      break;
    case kTimestamp:
      def.DataType = ftDateTime;
      break;
    case kVarchar:
      def.DataType = ftString;
      // Size is the length in characters, from RDB$CHARACTER_LENGTH.
      def.Size = charLength;
      break;
    case kChar:
      def.DataType = ftFixedChar;
      def.Size = charLength;
      break;
    case kBoolean:
      def.DataType = ftBoolean;
      break;
    case kBlob:
      def.DataType = ftBlob;
      break;
    default:
      // Codes not listed become ftUnknown.
      def.DataType = ftUnknown;
      break;
  }
  return def;
}

TFieldDef DescribeMSSQLColumn(const QString& name, const QString& dataType, qint64 charMaxLength, bool notNull) {
  TFieldDef def;
  def.Name = name;
  def.Required = notNull;
  def.FieldNo = 1;
  // DATA_TYPE is compared in lower case; types not matched below leave DataType as TFieldDef
  // starts it.
  const QString t = dataType.toLower();
  if (t == "varchar" || t == "nvarchar") {
    // -1 stands for (max), which no column-type text makes.
    if (charMaxLength < 0) {
      def.DataType = ftMemo;
    } else {
      def.DataType = ftString;
      // Example: varchar of length 50 gives ftString with Size 50.
      def.Size = static_cast<int>(charMaxLength);
    }
  } else if (t == "char" || t == "nchar") {
    def.DataType = ftFixedChar;
    def.Size = static_cast<int>(charMaxLength);
  } else if (t == "text" || t == "ntext") {
    def.DataType = ftMemo;
  } else if (t == "smallint") {
    def.DataType = ftSmallint;
  } else if (t == "int") {
    def.DataType = ftInteger;
  } else if (t == "bigint") {
    def.DataType = ftLargeint;
  } else if (t == "tinyint" || t == "bit") {
    // tinyint reads back as boolean, matching the TINYINT that FieldTypeSQL writes for ftBoolean.
    def.DataType = ftBoolean;
  } else if (t == "numeric" || t == "decimal" || t == "float" || t == "real") {
    // The NUMERIC(12,2) written for ftFloat reads back here as ftFloat.
    def.DataType = ftFloat;
  } else if (t == "money" || t == "smallmoney") {
    def.DataType = ftCurrency;
  } else if (t == "date") {
    def.DataType = ftDate;
  } else if (t == "time") {
    def.DataType = ftTime;
  } else if (t == "datetime" || t == "datetime2" || t == "smalldatetime") {
    def.DataType = ftDateTime;
  } else if (t == "varbinary" || t == "binary" || t == "image") {
    def.DataType = ftBlob;
  } else if (t == "uniqueidentifier") {
    def.DataType = ftGuid;
  }
  return def;
}

TFieldDef DescribeSQLiteColumn(const QString& name, const QString& declaredType, bool notNull) {
  TFieldDef def;
  def.Name = name;
  def.Required = notNull;
  def.FieldNo = 1;
  // The declared type is trimmed, upper-cased and split at the first parenthesis.
  const QString declared = Upper(declaredType.trimmed());
  const int paren = declared.indexOf('(');
  const QString base = (paren < 0 ? declared : declared.left(paren)).trimmed();
  // Example: "varchar(50)" gives base VARCHAR and args "50"; "NUMERIC(12,2)" gives NUMERIC and
  // "12,2"; "TEXT" gives empty args.
  const QString args = paren < 0 ? QString() : declared.mid(paren + 1).section(')', 0, 0);
  if (base == "INTEGER" || base == "INT")
    def.DataType = ftInteger;
  else if (base == "BIGINT")
    def.DataType = ftLargeint;
  else if (base == "SMALLINT")
    def.DataType = ftSmallint;
  else if (base == "BOOLEAN")
    def.DataType = ftBoolean;
  else if (base == "NUMERIC" || base == "DECIMAL" || base == "REAL" || base == "FLOAT" || base == "DOUBLE")
    def.DataType = ftFloat;
  else if (base == "DATETIME" || base == "TIMESTAMP")
    def.DataType = ftDateTime;
  else if (base == "DATE")
    def.DataType = ftDate;
  else if (base == "TIME")
    def.DataType = ftTime;
  else if (base == "TEXT" || base == "VARCHAR" || base == "CHAR") {
    def.DataType = ftString;
    // The first argument is the size; with no arguments toInt gives 0, so the " TEXT " that
    // FieldTypeSQL writes reads back with Size 0.
    def.Size = args.section(',', 0, 0).trimmed().toInt();
  } else if (base == "BLOB")
    def.DataType = ftBlob;
  else if (base == "UNIQUEIDENTIFIER" || base == "GUID")
    def.DataType = ftGuid;
  return def;
}

QString MSSQLNativeType(const QString& dataType, qint64 charMaxLength, int precision, int scale) {
  const QString t = dataType.toLower();
  // Types with a length get it back in parentheses, -1 as max: varchar with 50 gives varchar(50),
  // varbinary with -1 gives varbinary(max).
  if (t == "char" || t == "varchar" || t == "nchar" || t == "nvarchar" || t == "binary" || t == "varbinary")
    return t + "(" + (charMaxLength < 0 ? QStringLiteral("max") : QString::number(charMaxLength)) + ")";
  // numeric with 12 and 2 gives numeric(12,2); other types return the bare name.
  if (t == "numeric" || t == "decimal")
    return t + "(" + QString::number(precision) + "," + QString::number(scale) + ")";
  return t;
}

QStringList CreateTableStatements(TVekDBType kind, const QString& tableName, const QString& keyName,
                                  const QString& keyTypeSql, bool createPK, bool autoInc) {
  // Names are checked again here so the builder does not depend on its caller.
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("chave primária", keyName);
  const QString table = Upper(tableName);
  // The key column keeps the case it was given.
  QString create = "create table " + table + " " + " (" + keyName + " " + keyTypeSql;
  if (kind == dbtSQLite3 && createPK)
    create += autoInc ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT ") : ", PRIMARY KEY(" + keyName + ")";
  create += ")";
  QStringList statements{create};
  // Firebird and SQL Server get the key as a second statement, named PK_ followed by table and
  // key: cliente with Id gives PK_CLIENTEId.
  if ((kind == dbtFirebird || kind == dbtMSSQLServer) && createPK)
    statements << " ALTER TABLE " + table + " ADD CONSTRAINT PK_" + table + keyName + " PRIMARY KEY ( " + keyName +
                      " ) ";
  return statements;
}

QString AddFieldStatement(const QString& tableName, const QString& fieldName, const QString& typeSql) {
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  // Unlike the key column in CreateTableStatements, the added column's name is upper-cased.
  return "alter table " + Upper(tableName) + " add " + Upper(fieldName) + " " + typeSql;
}

QString ForeignKeyStatement(TVekDBType kind, const QString& fkName, const QString& tableName, const QString& fieldName,
                            const QString& refTableName, const QString& refFieldName) {
  CheckIdentifier("chave estrangeira", fkName);
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  CheckIdentifier("tabela referenciada", refTableName);
  CheckIdentifier("campo referenciado", refFieldName);
  // On SQL Server both tables are qualified with dbo., the schema the lookups check.
  const QString schema = kind == dbtMSSQLServer ? QStringLiteral("dbo.") : QString();
  const QString references =
      kind == dbtMSSQLServer ? QStringLiteral("REFERENCES  dbo.") : QStringLiteral("REFERENCES ");
  return "ALTER TABLE " + schema + Upper(tableName) + " " + "ADD CONSTRAINT " + Upper(fkName) + " " + "FOREIGN KEY (" +
         Upper(fieldName) + ") " + references + Upper(refTableName) + "(" + Upper(refFieldName) + ")";
}

QString FillNullsStatement(const QString& tableName, const QString& fieldName) {
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  const QString field = Upper(fieldName);
  // The value stays the parameter DefValue, which the caller binds by that name; only null rows
  // change.
  return "update " + Upper(tableName) + "   set " + field + " = :DefValue " + " where " + field + " is null ";
}

QString FirebirdNullabilityStatement(const QString& tableName, const QString& fieldName, bool notNull) {
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  // Firebird takes "SET NOT NULL" and "DROP NOT NULL"; it rejects "SET NULL".
  return "ALTER TABLE " + Upper(tableName) + " ALTER " + Upper(fieldName) +
         (notNull ? QStringLiteral(" SET NOT NULL") : QStringLiteral(" DROP NOT NULL"));
}

QString MSSQLNullabilityStatement(const QString& operation, const QString& tableName, const QString& fieldName,
                                  const TFieldDef& def, const QString& nativeType, bool notNull) {
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  // The type is rebuilt from the definition without nullability and compared with the catalogue's:
  // an nvarchar(50) column reads as ftString 50, rebuilds as VARCHAR(50) and is refused, while
  // varbinary(max) rebuilds as VARBINARY(MAX) and passes.
  const QString plain = FieldTypeSQL(dbtMSSQLServer, def.DataType, def.Size, false);
  if (plain.isEmpty() || ComparableType(plain) != ComparableType(nativeType))
    throw EDatabaseError(QStringLiteral("Função(%1): o campo \"%2\" da tabela \"%3\" é do tipo %4, que não pode ser "
                                        "refeito no banco %5 sem mudar o tipo.")
                             .arg(operation, fieldName, Upper(tableName), nativeType, VekDBTypeName(dbtMSSQLServer)));
  // The statement uses the same rebuilt type, now with or without NOT NULL.
  return "ALTER TABLE " + Upper(tableName) + " ALTER COLUMN " + Upper(fieldName) + " " +
         FieldTypeSQL(dbtMSSQLServer, def.DataType, def.Size, notNull);
}

QString PrimaryKeyStatement(const QString& tableName, const QString& fieldName) {
  CheckIdentifier("tabela", tableName);
  CheckIdentifier("campo", fieldName);
  const QString table = Upper(tableName);
  // The constraint is named after the table alone, whatever the column.
  return "ALTER TABLE " + table + " ADD CONSTRAINT PK_" + table + "_ID" + " PRIMARY KEY ( " + Upper(fieldName) + " ) ";
}

}  // namespace VekDBSchema
