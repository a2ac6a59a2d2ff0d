// The schema helpers' texts per database kind, checked without a server: column types, the statements of
// SQL Server (which has no server here), the name checks and the refusals that come before any lookup.

#include <gtest/gtest.h>

#include "framework/VekDBConnection.h"
#include "framework/VekDBSchemaSql.h"
#include "platform/Exception.h"

namespace {

using namespace VekDBSchema;
using enum TFieldType;

// Runs the action and returns the Message() of the Exception it throws, or "(no error)" when it
// returns normally, so a test can compare the exact wording of a refusal; an exception of any
// other type is not caught here and fails the test instead.
QString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// One row of the column-type table: the database kind, field type, size and nullability passed to
// GetFieldTypeSQL, and the exact text it must return, with every doubled or trailing space
// counting.
struct TypeCase {
  TVekDBType kind;
  TFieldType type;
  int size;
  bool notNull;
  const char* expected;
};

// Parameterized by TypeCase; the four instantiations below split the rows by database kind so a
// failing group is easy to spot.
class FieldTypeSQLTest : public testing::TestWithParam<TypeCase> {};

TEST_P(FieldTypeSQLTest, GivesTheColumnTypeText) {
  const TypeCase& c = GetParam();
  TVekDBConnection conn(c.kind);  // a pure function of the kind: no connection needed
  // The failure note prints the kind's name and the enum's integer value, because the same type
  // appears in many rows across the instantiations.
  EXPECT_EQ(conn.GetFieldTypeSQL(c.type, c.size, c.notNull), QString::fromUtf8(c.expected))
      << VekDBTypeName(c.kind).toStdString() << " type " << static_cast<int>(c.type) << " size " << c.size
      << " notNull " << c.notNull;
}

// Firebird rows pin the texts exactly: a string gets a character set and a collation, with NOT
// NULL placed between them when asked; smallint keeps lower case while the other types are upper
// case; a blob's text carries no NOT NULL in either case; a guid is VARCHAR(32) followed by two
// spaces before NOT NULL; memo and unknown types give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Firebird, FieldTypeSQLTest,
    testing::Values(
        TypeCase{dbtFirebird, ftString, 30, false, "VARCHAR(30) CHARACTER SET ISO8859_1  COLLATE PT_BR "},
        TypeCase{dbtFirebird, ftString, 30, true, "VARCHAR(30) CHARACTER SET ISO8859_1 NOT NULL COLLATE PT_BR "},
        TypeCase{dbtFirebird, ftSmallint, 0, true, "smallint NOT NULL"},
        TypeCase{dbtFirebird, ftSmallint, 0, false, "smallint"},
        TypeCase{dbtFirebird, ftInteger, 0, true, "INT NOT NULL"},
        TypeCase{dbtFirebird, ftBoolean, 0, false, "SMALLINT"},
        TypeCase{dbtFirebird, ftFloat, 0, true, "NUMERIC(12,2) NOT NULL"},
        TypeCase{dbtFirebird, ftCurrency, 0, false, "NUMERIC(12,2)"},
        TypeCase{dbtFirebird, ftDate, 0, true, "DATE NOT NULL"},
        TypeCase{dbtFirebird, ftTime, 0, true, "TIME NOT NULL"},
        TypeCase{dbtFirebird, ftDateTime, 0, true, "TIMESTAMP NOT NULL"},
        TypeCase{dbtFirebird, ftBlob, 0, true, "BLOB SUB_TYPE 1 SEGMENT SIZE 16384 CHARACTER SET ISO8859_1 "},
        TypeCase{dbtFirebird, ftLargeint, 0, true, "BIGINT NOT NULL"},
        TypeCase{dbtFirebird, ftGuid, 0, true, "VARCHAR(32)  NOT NULL"},
        TypeCase{dbtFirebird, ftGuid, 0, false, "VARCHAR(32) "}, TypeCase{dbtFirebird, ftMemo, 0, true, ""},
        TypeCase{dbtFirebird, ftUnknown, 0, true, ""}));

// SQL Server rows: a string of up to 8000 characters stays VARCHAR(n), with NOT NULL joined
// without a space, while 8001 becomes TEXT. So size 8001 nullable gives "TEXT NULL", but size 30
// nullable gives no NULL word at all. A boolean is TINYINT, and ftFixedChar has no text.
INSTANTIATE_TEST_SUITE_P(
    SqlServer, FieldTypeSQLTest,
    testing::Values(TypeCase{dbtMSSQLServer, ftString, 8000, true, "VARCHAR(8000)NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftString, 30, false, "VARCHAR(30)"},
                    TypeCase{dbtMSSQLServer, ftString, 8001, true, "TEXT NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftString, 8001, false, "TEXT NULL"},
                    TypeCase{dbtMSSQLServer, ftSmallint, 0, true, "smallint NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftInteger, 0, false, "INT"},
                    TypeCase{dbtMSSQLServer, ftBoolean, 0, true, "TINYINT NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftFloat, 0, true, "NUMERIC(12,2) NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftCurrency, 0, false, "NUMERIC(12,2)"},
                    TypeCase{dbtMSSQLServer, ftDate, 0, true, "DATE NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftTime, 0, false, "TIME"},
                    // A date-time or blob column asked NOT NULL stays NOT NULL; a blob holds more than one byte.
                    TypeCase{dbtMSSQLServer, ftDateTime, 0, true, "DATETIME NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftDateTime, 0, false, "DATETIME"},
                    TypeCase{dbtMSSQLServer, ftBlob, 0, false, "VARBINARY(MAX)"},
                    TypeCase{dbtMSSQLServer, ftBlob, 0, true, "VARBINARY(MAX) NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftLargeint, 0, true, "BIGINT NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftGuid, 0, true, "UNIQUEIDENTIFIER  NOT NULL"},
                    TypeCase{dbtMSSQLServer, ftFixedChar, 10, true, ""}));

// SQLite rows: a NOT NULL string or number also gets a DEFAULT ('' for text, 0 for numbers) and a
// trailing space. Time and date-time give DATETIME whatever notNull says. A nullable string gets
// an explicit NULL, and date and memo give an empty text.
INSTANTIATE_TEST_SUITE_P(SQLite, FieldTypeSQLTest,
                         testing::Values(TypeCase{dbtSQLite3, ftString, 30, true, " TEXT NOT NULL DEFAULT '' "},
                                         TypeCase{dbtSQLite3, ftString, 30, false, " TEXT NULL"},
                                         TypeCase{dbtSQLite3, ftInteger, 0, true, "INTEGER NOT NULL DEFAULT 0 "},
                                         TypeCase{dbtSQLite3, ftInteger, 0, false, "INTEGER"},
                                         TypeCase{dbtSQLite3, ftBoolean, 0, true, "BOOLEAN NOT NULL DEFAULT 0 "},
                                         TypeCase{dbtSQLite3, ftFloat, 0, true, "NUMERIC NOT NULL  DEFAULT 0 "},
                                         TypeCase{dbtSQLite3, ftCurrency, 0, false, "NUMERIC"},
                                         TypeCase{dbtSQLite3, ftDate, 0, true, ""},
                                         TypeCase{dbtSQLite3, ftTime, 0, true, "DATETIME"},
                                         TypeCase{dbtSQLite3, ftDateTime, 0, true, "DATETIME"},
                                         TypeCase{dbtSQLite3, ftGuid, 0, true, "UNIQUEIDENTIFIER  NOT NULL"},
                                         TypeCase{dbtSQLite3, ftMemo, 0, true, ""}));

// Every other kind tried here gives an empty text for each type, rather than throwing.
INSTANTIATE_TEST_SUITE_P(
    OtherKinds, FieldTypeSQLTest,
    testing::Values(TypeCase{dbtPostgreSQL, ftString, 30, true, ""}, TypeCase{dbtPostgreSQL, ftInteger, 0, true, ""},
                    TypeCase{dbtPostgreSQL, ftBlob, 0, false, ""}, TypeCase{dbtOracle, ftDateTime, 0, true, ""},
                    TypeCase{dbtMySQL80, ftLargeint, 0, true, ""}, TypeCase{dbtODBC, ftSmallint, 0, true, ""}));

// On SQLite, smallint, blob and largeint each throw, and all three throw the same message naming
// ftSmallint, whichever of them was asked for.
TEST(FieldTypeSQL, SQLiteTypesItLacks_AllNameSmallint) {
  TVekDBConnection conn(dbtSQLite3);
  for (TFieldType type : {ftSmallint, ftBlob, ftLargeint})
    EXPECT_EQ(MessageOf([&] { conn.GetFieldTypeSQL(type, 0, false); }),
              "Tipo ftSmallint não implementado para SQLite.");
}

// CheckIdentifier takes the word for what is checked ("tabela") and the name. The rows show the
// limits: letters, digits and underscore pass, a leading underscore passes, 63 characters pass and
// 64 fail. An empty name fails, as do a leading digit, a space, a semicolon, a quote, double
// quotes, a hyphen, accented letters and a dollar sign.
TEST(SchemaNames, PlainIdentifiersPass_OthersAreRefusedNamingTheValue) {
  for (const QString& ok : {QString("CLIENTE"), QString("vuvav_movto"), QString("_X1"), QString(63, 'A')})
    EXPECT_NO_THROW(CheckIdentifier("tabela", ok)) << ok.toStdString();
  for (const QString& bad :
       {QString(""), QString("1ABC"), QString("A B"), QString("T;DROP TABLE SYS_LOG"), QString("X'Y"), QString("\"T\""),
        QString("CAMPO-2"), QString("AÇÃO"), QString("RDB$X"), QString(64, 'A')}) {
    const QString message = MessageOf([&] { CheckIdentifier("tabela", bad); });
    // The check uses startsWith because only the opening of the message is fixed. It must echo the
    // refused value verbatim inside double quotes, even when the value itself holds quotes.
    EXPECT_TRUE(message.startsWith("Nome de tabela inválido: \"" + bad + "\"")) << message.toStdString();
  }
}

// Each builder gets the same bad name in one argument position. Each must throw a message quoting
// that value, so a name that could end the statement never comes back inside a returned text.
TEST(SchemaStatements, BuildersRefuseNamesThatAreNotPlainIdentifiers) {
  const QString bad = "T) ; drop table SYS_LOG --";
  const std::vector<std::function<void()>> builders = {
      [&] { CreateTableStatements(dbtFirebird, bad, "ID", "BIGINT", true, true); },
      [&] { CreateTableStatements(dbtFirebird, "T", bad, "BIGINT", true, true); },
      [&] { AddFieldStatement("T", bad, "INT"); },
      [&] { ForeignKeyStatement(dbtMSSQLServer, "FK", "T", "F", bad, "ID"); },
      [&] { FillNullsStatement(bad, "F"); },
      [&] { FirebirdNullabilityStatement("T", bad, true); },
      [&] {
        // The TFieldDef is built positionally and is valid. Only the table-name argument is bad
        // here, so the refusal can only come from the name check.
        MSSQLNullabilityStatement("setFieldNull", bad, "F", TFieldDef{"F", ftInteger, 0, false, 1}, "int", false);
      },
      [&] { PrimaryKeyStatement("T", bad); },
  };
  // The test uses contains rather than equality, since each builder words the part of the message
  // around the quoted name in its own way.
  for (const auto& build : builders) EXPECT_TRUE(MessageOf(build).contains("\"" + bad + "\""));
}

// ---------------------------------------------------------------- statements

TEST(SchemaStatements, CreateTable_PerKind) {
  // Table and constraint names are upper-cased while the column keeps the case it was given
  // ("Id"). On Firebird and SQL Server the key comes as a second ALTER statement naming
  // PK_<table><column>, and with the fifth argument false no key statement is returned. On SQLite
  // the key goes inside the CREATE, and the sixth argument chooses an inline PRIMARY KEY
  // AUTOINCREMENT (true) or a table-level PRIMARY KEY(ID) clause (false).
  EXPECT_EQ(CreateTableStatements(dbtFirebird, "cliente", "Id", "BIGINT NOT NULL", true, true),
            QStringList({"create table CLIENTE  (Id BIGINT NOT NULL)",
                         " ALTER TABLE CLIENTE ADD CONSTRAINT PK_CLIENTEId PRIMARY KEY ( Id ) "}));
  EXPECT_EQ(CreateTableStatements(dbtMSSQLServer, "CLIENTE", "ID", "BIGINT NOT NULL", true, false),
            QStringList({"create table CLIENTE  (ID BIGINT NOT NULL)",
                         " ALTER TABLE CLIENTE ADD CONSTRAINT PK_CLIENTEID PRIMARY KEY ( ID ) "}));
  EXPECT_EQ(CreateTableStatements(dbtMSSQLServer, "CLIENTE", "ID", "INT NOT NULL", false, true),
            QStringList({"create table CLIENTE  (ID INT NOT NULL)"}));
  EXPECT_EQ(CreateTableStatements(dbtSQLite3, "CLIENTE", "ID", "INTEGER NOT NULL DEFAULT 0 ", true, true),
            QStringList({"create table CLIENTE  (ID INTEGER NOT NULL DEFAULT 0  PRIMARY KEY AUTOINCREMENT )"}));
  EXPECT_EQ(CreateTableStatements(dbtSQLite3, "CLIENTE", "ID", "INTEGER NOT NULL DEFAULT 0 ", true, false),
            QStringList({"create table CLIENTE  (ID INTEGER NOT NULL DEFAULT 0 , PRIMARY KEY(ID))"}));
}

// Only SQL Server prefixes both tables with dbo.; the table, column and constraint names are
// upper-cased for both kinds.
TEST(SchemaStatements, ForeignKey_SqlServerNamesTheSchema) {
  EXPECT_EQ(ForeignKeyStatement(dbtMSSQLServer, "fk_mov_tab", "vuvav_movto", "vuvav_tabelapreco_id",
                                "vuvav_tabelapreco", "id"),
            "ALTER TABLE dbo.VUVAV_MOVTO ADD CONSTRAINT FK_MOV_TAB FOREIGN KEY (VUVAV_TABELAPRECO_ID) "
            "REFERENCES  dbo.VUVAV_TABELAPRECO(ID)");
  EXPECT_EQ(
      ForeignKeyStatement(dbtFirebird, "fk_mov_tab", "vuvav_movto", "vuvav_tabelapreco_id", "vuvav_tabelapreco", "id"),
      "ALTER TABLE VUVAV_MOVTO ADD CONSTRAINT FK_MOV_TAB FOREIGN KEY (VUVAV_TABELAPRECO_ID) "
      "REFERENCES VUVAV_TABELAPRECO(ID)");
}

// The constraint takes the name PK_<table>_ID whatever the column is called, so "codigo" still
// gives PK_CLIENTE_ID; the column itself is upper-cased.
TEST(SchemaStatements, PrimaryKey_IsNamedAfterTheTableAlone) {
  EXPECT_EQ(PrimaryKeyStatement("cliente", "codigo"),
            "ALTER TABLE CLIENTE ADD CONSTRAINT PK_CLIENTE_ID PRIMARY KEY ( CODIGO ) ");
}

// The default value never enters the text: it stays as the :DefValue parameter for the caller to
// bind.
TEST(SchemaStatements, FillNulls_BindsTheDefaultValue) {
  EXPECT_EQ(FillNullsStatement("cliente", "nm_cliente"),
            "update CLIENTE   set NM_CLIENTE = :DefValue  where NM_CLIENTE is null ");
}

// On SQL Server the catalogue, table and field names go in as bound parameters, upper-cased, while
// the schema is the literal 'dbo'. A quote in "o'brien" therefore travels as the value O'BRIEN and
// never as SQL.
TEST(SchemaStatements, SqlServerLookups_BindNamesInUpperCase) {
  const TLookup table = TableExistsLookup(dbtMSSQLServer, "zelvor", "cliente");
  EXPECT_EQ(table.Sql,
            "SELECT * FROM information_schema.tables  where TABLE_CATALOG  = :CATALOG   and "
            "TABLE_SCHEMA = 'dbo'   and TABLE_NAME = :TABLE_NAME");
  EXPECT_EQ(table.Params, (QList<std::pair<QString, QVariant>>{{"CATALOG", "ZELVOR"}, {"TABLE_NAME", "CLIENTE"}}));
  const TLookup field = FieldExistsLookup(dbtMSSQLServer, "zelvor", "cliente", "o'brien");
  EXPECT_EQ(field.Sql,
            "select column_name FROM INFORMATION_SCHEMA.COLUMNS  where TABLE_CATALOG  = :CATALOG   and "
            "TABLE_SCHEMA = 'dbo'   and TABLE_NAME = :TABLE_NAME   and COLUMN_NAME = :FIELD_NAME");
  // Index 2 holds the field name because the CATALOG and TABLE_NAME parameters come first, in the
  // order they appear in the statement.
  EXPECT_EQ(field.Params.at(2), (std::pair<QString, QVariant>{"FIELD_NAME", "O'BRIEN"}));
  const TLookup fk = ForeignKeyExistsLookup(dbtMSSQLServer, "fk_x");
  EXPECT_EQ(fk.Sql, "SELECT name   FROM sys.foreign_keys  where name = :FK_NAME");
  EXPECT_EQ(fk.Params.at(0).second, QVariant("FK_X"));
  // For these kinds the lookups return an empty Sql instead of throwing, so callers must handle
  // the empty text themselves.
  for (TVekDBType other : {dbtPostgreSQL, dbtOracle, dbtMySQL80}) {
    EXPECT_TRUE(TableExistsLookup(other, "x", "T").Sql.isEmpty());
    EXPECT_TRUE(FieldExistsLookup(other, "x", "T", "F").Sql.isEmpty());
  }
}

// ---------------------------------------------------------------- SQL Server nullability

struct NullabilityCase {
  const char* dataType;  // as INFORMATION_SCHEMA.COLUMNS lists it
  // The length as the catalogue reports it, with -1 standing for a (MAX) type; for example,
  // varbinary with -1 rebuilds as VARBINARY(MAX).
  qint64 length;
  // Precision and scale decide whether a numeric column is accepted: only (12,2) is accepted.
  int precision;
  int scale;
  // An empty notNullStatement means this type must be refused.
  const char* notNullStatement;  // empty: refused
  const char* nullStatement;
};

// Each parameter is one catalogue row; the test rebuilds its column in both directions or expects
// a refusal.
class SqlServerNullabilityTest : public testing::TestWithParam<NullabilityCase> {};

// Each column type the helpers make on SQL Server is read back from the catalogue and rebuilt with only its
// nullability changed; a type the column-type texts cannot rebuild is refused before any statement runs.
TEST_P(SqlServerNullabilityTest, RebuildsTheSameTypeOrRefuses) {
  const NullabilityCase& c = GetParam();
  // DescribeMSSQLColumn maps the catalogue's type name and length to a TFieldDef; it is always
  // described as nullable false here, since the statements take the wanted nullability separately.
  const TFieldDef def = DescribeMSSQLColumn("NM_X", c.dataType, c.length, false);
  // The catalogue type spelled as SQL text; it appears in the refusal message so the user sees the
  // column's real type.
  const QString native = MSSQLNativeType(c.dataType, c.length, c.precision, c.scale);
  if (QString(c.notNullStatement).isEmpty()) {
    const QString message =
        MessageOf([&] { MSSQLNullabilityStatement("setFieldNotNull", "t", "nm_x", def, native, true); });
    // The refusal names the function, the field exactly as given ("nm_x"), the table upper-cased,
    // the native type and the kind name.
    EXPECT_EQ(message, "Função(setFieldNotNull): o campo \"nm_x\" da tabela \"T\" é do tipo " + native +
                           ", que não pode ser refeito no banco dbtMSSQLServer sem mudar o tipo.");
    return;
  }
  // An accepted type is rebuilt with the same texts the column-type table gives for SQL Server,
  // down to VARCHAR(30)NOT NULL without a space and the double space after UNIQUEIDENTIFIER.
  EXPECT_EQ(MSSQLNullabilityStatement("setFieldNotNull", "t", "nm_x", def, native, true),
            QString::fromUtf8(c.notNullStatement));
  EXPECT_EQ(MSSQLNullabilityStatement("setFieldNull", "t", "nm_x", def, native, false),
            QString::fromUtf8(c.nullStatement));
}

// Accepted rows match the types the column-type texts produce. varchar is accepted only with a
// finite length and varbinary only as MAX, so numeric(15,2), varchar(MAX), varbinary(16),
// nvarchar, char, float, bit, money, datetime2, text and xml are all refused.
INSTANTIATE_TEST_SUITE_P(
    Types, SqlServerNullabilityTest,
    testing::Values(
        NullabilityCase{"varchar", 30, 0, 0, "ALTER TABLE T ALTER COLUMN NM_X VARCHAR(30)NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X VARCHAR(30)"},
        NullabilityCase{"int", 0, 10, 0, "ALTER TABLE T ALTER COLUMN NM_X INT NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X INT"},
        NullabilityCase{"smallint", 0, 5, 0, "ALTER TABLE T ALTER COLUMN NM_X smallint NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X smallint"},
        NullabilityCase{"bigint", 0, 19, 0, "ALTER TABLE T ALTER COLUMN NM_X BIGINT NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X BIGINT"},
        NullabilityCase{"tinyint", 0, 3, 0, "ALTER TABLE T ALTER COLUMN NM_X TINYINT NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X TINYINT"},
        NullabilityCase{"numeric", 0, 12, 2, "ALTER TABLE T ALTER COLUMN NM_X NUMERIC(12,2) NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X NUMERIC(12,2)"},
        NullabilityCase{"date", 0, 0, 0, "ALTER TABLE T ALTER COLUMN NM_X DATE NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X DATE"},
        NullabilityCase{"time", 0, 0, 0, "ALTER TABLE T ALTER COLUMN NM_X TIME NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X TIME"},
        NullabilityCase{"datetime", 0, 0, 0, "ALTER TABLE T ALTER COLUMN NM_X DATETIME NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X DATETIME"},
        NullabilityCase{"varbinary", -1, 0, 0, "ALTER TABLE T ALTER COLUMN NM_X VARBINARY(MAX) NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X VARBINARY(MAX)"},
        NullabilityCase{"uniqueidentifier", 0, 0, 0, "ALTER TABLE T ALTER COLUMN NM_X UNIQUEIDENTIFIER  NOT NULL",
                        "ALTER TABLE T ALTER COLUMN NM_X UNIQUEIDENTIFIER "},
        // Money columns, unicode text, long text and other kinds of numbers would lose digits or characters.
        NullabilityCase{"numeric", 0, 15, 2, "", ""}, NullabilityCase{"nvarchar", 30, 0, 0, "", ""},
        NullabilityCase{"varchar", -1, 0, 0, "", ""}, NullabilityCase{"text", 2147483647, 0, 0, "", ""},
        NullabilityCase{"float", 0, 53, 0, "", ""}, NullabilityCase{"bit", 0, 0, 0, "", ""},
        NullabilityCase{"money", 0, 19, 4, "", ""}, NullabilityCase{"datetime2", 0, 0, 0, "", ""},
        NullabilityCase{"varbinary", 16, 0, 0, "", ""}, NullabilityCase{"char", 10, 0, 0, "", ""},
        NullabilityCase{"xml", -1, 0, 0, "", ""}));

// ---------------------------------------------------------------- refusals before any lookup

TEST(SchemaRefusals, ChangesOnKindsOtherThanFirebirdAndSqlServer_NameOperationAndKind) {
  // For each of these kinds, all four schema changes throw a message naming the operation and the
  // kind name from VekDBTypeName, so nothing is attempted on an unsupported database.
  for (TVekDBType kind : {dbtSQLite3, dbtPostgreSQL, dbtOracle, dbtMySQL55}) {
    TVekDBConnection conn(kind);  // never connected: the refusal comes before any statement
    const QString name = VekDBTypeName(kind);
    EXPECT_EQ(MessageOf([&] { conn.addForeignKey("FK_A", "A", "B_ID", "B", "ID"); }),
              "Função(addForeignKey) não implementada para o banco " + name);
    EXPECT_EQ(MessageOf([&] { conn.setFieldNotNull("A", "X", 0); }),
              "Função(setFieldNotNull) não implementada para o banco " + name);
    EXPECT_EQ(MessageOf([&] { conn.setFieldNull("A", "X"); }),
              "Função(setFieldNull) não implementada para o banco " + name);
    EXPECT_EQ(MessageOf([&] { conn.setFieldPK("A", "X"); }),
              "Função(setFieldPK) não implementada para o banco " + name);
  }
}

// SQLite has a message of its own for foreign-key lookups; the other kinds share one coded error
// whose text holds a carriage return between the code and the sentence.
TEST(SchemaRefusals, ForeignKeyLookup_SQLiteHasNone_OtherKindsHaveNoFunction) {
  TVekDBConnection sqlite(dbtSQLite3);
  EXPECT_EQ(MessageOf([&] { sqlite.ForeignKeyExists("FK_A"); }), "Banco SQLite3 sem suporte a ForeignKey.");
  for (TVekDBType kind : {dbtPostgreSQL, dbtOracle, dbtODBC, dbtSybase, dbtMySQL51}) {
    TVekDBConnection conn(kind);
    EXPECT_EQ(MessageOf([&] { conn.ForeignKeyExists("FK_A"); }), "Error: CONN-0009\rFunção não existe para o DB");
  }
}

}  // namespace
