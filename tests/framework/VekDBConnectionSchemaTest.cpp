// The connector's schema helpers against real databases: Firebird on the local server and SQLite files.

#include <gtest/gtest.h>

#include <map>

#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "tests/support/DatabaseKinds.h"

namespace {

using enum TFieldType;

// Returns the message of an Exception thrown by action, or "(no error)" so an expected failure
// that never happens still shows a readable mismatch; exceptions of other types pass through and
// fail the test.
QString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// ---------------------------------------------------------------- both kinds

/// Helpers that Firebird and SQLite serve alike; one database per kind for the suite, each test works on
/// tables of its own.
class SchemaTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  // The map is static, so every test of both kinds shares its databases; they are released once,
  // when the suite ends.
  static void TearDownTestSuite() { databases_.clear(); }
  void SetUp() override {
    // operator[] adds an empty slot on the first test of a kind, so each kind's database is built
    // on first use and reused after that, while each test gets a new connection.
    auto& db = databases_[GetParam()];
    if (db == nullptr) db = std::make_unique<TestDatabase>(GetParam(), "schema");
    db_ = db.get();
    conn_ = db_->Connect();
    // SQLite makes integer keys only; Firebird keeps the programs' 64-bit keys.
    if (GetParam() == TestDatabase::Kind::SQLite) conn_->DefaultPKType = ftInteger;
  }
  static inline std::map<TestDatabase::Kind, std::unique_ptr<TestDatabase>> databases_;
  TestDatabase* db_ = nullptr;
  std::unique_ptr<TVekDBConnection> conn_;
};

// TableExists must match whatever the case of the name. The log is expected to show a line for the
// second call too, with the name as passed, even though that call runs no statement, which the row
// count of 1 confirms.
TEST_P(SchemaTest, CreateTable_MakesTheTableOnce_AndItIsFoundWhateverTheCase) {
  QStringList log;
  conn_->OnLog = [&](const QString& line) { log << line; };
  EXPECT_FALSE(conn_->TableExists("ZZ_CLIENTE"));
  conn_->CreateTable("zz_cliente");
  EXPECT_TRUE(conn_->TableExists("ZZ_CLIENTE"));
  EXPECT_TRUE(conn_->TableExists("zz_Cliente"));
  db_->Exec("insert into ZZ_CLIENTE (ID) values (1)");
  conn_->CreateTable("ZZ_CLIENTE");  // exists: nothing runs, the row stays
  EXPECT_EQ(db_->Scalar("select count(*) from ZZ_CLIENTE"), "1");
  EXPECT_EQ(log, QStringList({"Criando a tabela zz_cliente", "Criando a tabela ZZ_CLIENTE"}));
  EXPECT_THROW(db_->Exec("insert into ZZ_CLIENTE (ID) values (1)"), Exception) << "the key is a primary key";
}

// The second AddField asks for an integer NOT NULL column under the same name but is skipped; the
// text value then stored proves the column kept its first definition. A missing table gives false
// instead of an error.
TEST_P(SchemaTest, AddField_AddsTheColumnOnce_FieldExistsFindsIt) {
  conn_->CreateTable("ZZ_VEICULO");
  EXPECT_FALSE(conn_->FieldExists("ZZ_VEICULO", "NM_PLACA"));
  conn_->AddField("zz_veiculo", "nm_placa", ftString, 8, false);
  EXPECT_TRUE(conn_->FieldExists("ZZ_VEICULO", "NM_PLACA"));
  EXPECT_TRUE(conn_->FieldExists("zz_veiculo", "nm_placa"));
  conn_->AddField("ZZ_VEICULO", "NM_PLACA", ftInteger, 0, true);  // exists: nothing runs
  db_->Exec("insert into ZZ_VEICULO (ID, NM_PLACA) values (1, 'ABC1D23')");
  EXPECT_EQ(db_->Scalar("select NM_PLACA from ZZ_VEICULO"), "ABC1D23");
  EXPECT_FALSE(conn_->FieldExists("ZZ_VEICULO", "NM_COR"));
  EXPECT_FALSE(conn_->FieldExists("ZZ_SEM_TABELA", "ID")) << "a missing table has no columns";
}

// The helper commits the passed transaction itself, so tr is no longer active and a second
// connection from db_->Connect() already sees the column.
TEST_P(SchemaTest, AddField_InAPassedTransaction_CommitsIt) {
  conn_->CreateTable("ZZ_CAIXA");
  auto tr = conn_->NewTransaction();
  tr->StartTransaction();
  conn_->AddField("ZZ_CAIXA", "VL_SALDO", ftFloat, 0, false, tr.get());
  EXPECT_FALSE(tr->Active());
  EXPECT_TRUE(db_->Connect()->FieldExists("ZZ_CAIXA", "VL_SALDO")) << "seen by another connection";
}

// ZZ_SEM_TABELA is never created, so the ALTER fails in the database; the message starts with the
// CONN-0004 code and a carriage return, and the database's own text follows.
TEST_P(SchemaTest, ChangeStatementThatFails_ComesAsConn0004) {
  const QString message = MessageOf([&] { conn_->AddField("ZZ_SEM_TABELA", "NM_X", ftInteger, 0, false); });
  EXPECT_TRUE(message.startsWith("Error: CONN-0004\r")) << message.toStdString();
  EXPECT_GT(message.size(), QString("Error: CONN-0004\r").size()) << "the database's message follows";
}

// A missing table is reported with its name upper-cased; a missing column is reported with the
// field name as passed and the table name upper-cased.
TEST_P(SchemaTest, GetFieldDef_MissingTableOrColumn_NamesThem) {
  conn_->CreateTable("ZZ_TICKET");
  EXPECT_EQ(MessageOf([&] { conn_->GetFieldDef("zz_nada", "ID"); }), "A tabela \"ZZ_NADA\" não existe.");
  EXPECT_EQ(MessageOf([&] { conn_->GetFieldDef("zz_ticket", "nu_nada"); }),
            "A o campo \"nu_nada\" não existe na tabela \"ZZ_TICKET\".");
}

// Each name holds spaces, parentheses, a semicolon, a comment marker or a leading digit, and is
// refused by name checks before any SQL runs: SYS_LOG is still there afterwards and ZZ_Y was never
// created. The message states the rule: letters, digits and underscores, no leading digit, at most
// 63 characters.
TEST_P(SchemaTest, NamesThatAreNotPlainIdentifiers_AreRefusedBeforeAnyStatement) {
  const QString table = "ZZ_X (ID INT); drop table SYS_LOG";
  EXPECT_EQ(MessageOf([&] { conn_->CreateTable(table); }),
            "Nome de tabela inválido: \"" + table +
                "\". Use letras, dígitos e \"_\", sem começar por dígito, com até 63 caracteres.");
  EXPECT_TRUE(MessageOf([&] {
                conn_->AddField("SYS_LOG", "X INT, Y", ftInteger, 0, false);
              }).startsWith("Nome de campo inválido: \"X INT, Y\""));
  EXPECT_TRUE(MessageOf([&] {
                conn_->CreateTableEx("ZZ_Y", "ID INT)--", true, true, ftUnknown, 0);
              }).startsWith("Nome de chave primária inválido: \"ID INT)--\""));
  EXPECT_TRUE(MessageOf([&] {
                conn_->AddField("1ZZ", "NM_X", ftInteger, 0, false);
              }).startsWith("Nome de tabela inválido: \"1ZZ\""));
  EXPECT_TRUE(conn_->TableExists("SYS_LOG"));
  EXPECT_FALSE(conn_->TableExists("ZZ_Y"));
}

// Names with embedded quotes match nothing, so the lookups compare the whole name as a value. A
// 100-character name, longer than a catalogue name can be, gives false rather than an error.
TEST_P(SchemaTest, Lookups_CompareNamesAsValues) {
  EXPECT_TRUE(conn_->TableExists("SYS_LOG"));
  EXPECT_FALSE(conn_->TableExists("SYS_LOG' or '1'='1"));
  EXPECT_FALSE(conn_->TableExists(QString(100, 'X'))) << "a name longer than the catalogue's is simply not there";
  EXPECT_TRUE(conn_->FieldExists("SYS_LOG", "ID"));
  EXPECT_FALSE(conn_->FieldExists("SYS_LOG", "ID' or '1'='1"));
}

// One instantiation per entry of kDatabaseKinds, with test names taken from DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, SchemaTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

// ---------------------------------------------------------------- Firebird

/// One Firebird database for the suite; each test works on tables of its own.
class FirebirdSchemaTest : public testing::Test {
 protected:
  // One Firebird database lives for the whole suite, so tables from earlier tests are still
  // present and each test uses its own table names.
  static void SetUpTestSuite() { db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "schema_fb"); }
  static void TearDownTestSuite() { db_.reset(); }
  void SetUp() override { conn_ = db_->Connect(); }
  // Reads the constraint type from the Firebird catalogue; trimmed because that column is
  // fixed-width and padded with spaces. The tests expect an empty result when no constraint has
  // that name. The name is pasted into the SQL and only test literals are passed.
  QString Constraint(const QString& name) const {
    return db_
        ->Scalar("select RDB$CONSTRAINT_TYPE from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = '" + name + "'")
        .trimmed();
  }
  bool Required(const QString& table, const QString& field) { return conn_->GetFieldDef(table, field)->Required; }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TVekDBConnection> conn_;
};

// The default key is ID as BIGINT NOT NULL. The constraint name joins PK_, the table and the key
// with no separator: PK_ZZ_MOVTO plus ID gives PK_ZZ_MOVTOID.
TEST_F(FirebirdSchemaTest, CreateTable_KeyIsBigintNotNull_ConstraintNamedAfterTableAndKey) {
  conn_->CreateTable("zz_movto");
  const auto key = conn_->GetFieldDef("ZZ_MOVTO", "ID");
  EXPECT_EQ(key->DataType, ftLargeint);
  EXPECT_TRUE(key->Required);
  EXPECT_EQ(Constraint("PK_ZZ_MOVTOID"), "PRIMARY KEY");
}

// The named string key gets VARCHAR length 10 and a primary key called PK_ZZ_PLACA followed by
// NM_PLACA. CreateTablePK with both flags false still makes the ID column but no constraint.
TEST_F(FirebirdSchemaTest, CreateTableEx_NamedStringKey_WithoutPrimaryKey) {
  conn_->CreateTableEx("ZZ_PLACA", "NM_PLACA", true, false, ftString, 10);
  const auto key = conn_->GetFieldDef("ZZ_PLACA", "NM_PLACA");
  EXPECT_EQ(key->DataType, ftString);
  EXPECT_EQ(key->Size, 10);
  EXPECT_EQ(Constraint("PK_ZZ_PLACANM_PLACA"), "PRIMARY KEY");

  conn_->CreateTablePK("ZZ_SEM_PK", false, false);
  EXPECT_TRUE(conn_->FieldExists("ZZ_SEM_PK", "ID"));
  EXPECT_EQ(Constraint("PK_ZZ_SEM_PKID"), "");
  // Two rows with ID 1 both insert, showing that ID has no uniqueness rule.
  db_->Exec("insert into ZZ_SEM_PK (ID) values (1); insert into ZZ_SEM_PK (ID) values (1)");
}

// A text key of size 0 is refused for both ftString and ftGuid before any statement. Once the
// table exists the same call returns quietly, so the existence check comes before the size check.
TEST_F(FirebirdSchemaTest, CreateTableEx_TextKeyWithoutSize_FailsBeforeAnyStatement_UnlessTheTableExists) {
  for (TFieldType type : {ftString, ftGuid})
    EXPECT_EQ(MessageOf([&] { conn_->CreateTableEx("ZZ_CHAVE_TEXTO", "", true, false, type, 0); }),
              "O tamanho do field deve ser maior que zero para os tipos: ftString e ftGuid.");
  EXPECT_FALSE(conn_->TableExists("ZZ_CHAVE_TEXTO"));
  conn_->CreateTable("ZZ_CHAVE_TEXTO");
  EXPECT_NO_THROW(conn_->CreateTableEx("ZZ_CHAVE_TEXTO", "", true, false, ftString, 0));
}

// made, size and notNull are what AddField is given; read and readSize are what GetFieldDef is
// expected to report back.
struct ColumnCase {
  TFieldType made;
  int size;
  bool notNull;
  TFieldType read;
  int readSize;
};

// On Firebird ftBoolean reads back as ftSmallint, ftCurrency as ftFloat and ftGuid as a
// 32-character ftString; the other types read back as made. Names come back upper-cased (c_0
// becomes C_0). FieldNo is expected to be 1 every time, although C_i is the (i+2)nd column of the
// table after ID.
TEST_F(FirebirdSchemaTest, GetFieldDef_DescribesEachColumnTypeTheHelpersMake) {
  const std::vector<ColumnCase> cases = {
      {ftString, 30, false, ftString, 30},  {ftString, 12, true, ftString, 12},   {ftSmallint, 0, true, ftSmallint, 0},
      {ftInteger, 0, false, ftInteger, 0},  {ftBoolean, 0, false, ftSmallint, 0}, {ftFloat, 0, true, ftFloat, 0},
      {ftCurrency, 0, false, ftFloat, 0},   {ftDate, 0, false, ftDate, 0},        {ftTime, 0, true, ftTime, 0},
      {ftDateTime, 0, true, ftDateTime, 0}, {ftBlob, 0, false, ftBlob, 0},        {ftLargeint, 0, true, ftLargeint, 0},
      {ftGuid, 0, false, ftString, 32},
  };
  conn_->CreateTable("ZZ_TIPOS");
  for (size_t i = 0; i < cases.size(); ++i) {
    const ColumnCase& c = cases[i];
    const QString field = QStringLiteral("c_%1").arg(i);
    conn_->AddField("ZZ_TIPOS", field, c.made, c.size, c.notNull);
    const auto def = conn_->GetFieldDef("zz_tipos", field);
    EXPECT_EQ(def->Name, field.toUpper());
    EXPECT_EQ(def->DataType, c.read) << i;
    EXPECT_EQ(def->Size, c.readSize) << i;
    EXPECT_EQ(def->Required, c.notNull) << i;
    EXPECT_EQ(def->FieldNo, 1);
  }
}

// The constraint name is found whatever its case, orphan value 99 is refused by the database, and
// repeating the call with an existing name does nothing instead of failing.
TEST_F(FirebirdSchemaTest, AddForeignKey_MakesAConstraintThatRefusesOrphans_Once) {
  conn_->CreateTable("ZZ_TABPRECO");
  conn_->CreateTable("ZZ_ACESSO");
  conn_->AddField("ZZ_ACESSO", "ZZ_TABPRECO_ID", ftLargeint, 0, false);
  EXPECT_FALSE(conn_->ForeignKeyExists("FK_ACESSO_TABPRECO"));
  conn_->addForeignKey("fk_acesso_tabpreco", "zz_acesso", "zz_tabpreco_id", "zz_tabpreco", "id");
  EXPECT_TRUE(conn_->ForeignKeyExists("FK_ACESSO_TABPRECO"));
  EXPECT_TRUE(conn_->ForeignKeyExists("fk_acesso_tabpreco"));
  EXPECT_EQ(Constraint("FK_ACESSO_TABPRECO"), "FOREIGN KEY");
  db_->Exec("insert into ZZ_TABPRECO (ID) values (1); insert into ZZ_ACESSO (ID, ZZ_TABPRECO_ID) values (1, 1)");
  EXPECT_THROW(db_->Exec("insert into ZZ_ACESSO (ID, ZZ_TABPRECO_ID) values (2, 99)"), Exception);
  EXPECT_NO_THROW(conn_->addForeignKey("FK_ACESSO_TABPRECO", "ZZ_ACESSO", "ZZ_TABPRECO_ID", "ZZ_TABPRECO", "ID"));
}

// Checks run in order child table, parent table, child column, parent column, each naming the
// missing object as passed. The third call has both columns missing but reports only nu_nada,
// because the child column is checked first. No call leaves FK_X behind.
TEST_F(FirebirdSchemaTest, AddForeignKey_MissingTablesAndColumns_AreNamedInCheckOrder) {
  conn_->CreateTable("ZZ_PAI");
  conn_->CreateTable("ZZ_FILHO");
  conn_->AddField("ZZ_FILHO", "ZZ_PAI_ID", ftLargeint, 0, false);
  EXPECT_EQ(MessageOf([&] { conn_->addForeignKey("FK_X", "zz_nada", "nada", "zz_nada2", "id"); }),
            "Tabela \"zz_nada\" não existe.");
  EXPECT_EQ(MessageOf([&] { conn_->addForeignKey("FK_X", "ZZ_FILHO", "nada", "zz_nada2", "ID"); }),
            "Tabela \"zz_nada2\" não existe.");
  EXPECT_EQ(MessageOf([&] { conn_->addForeignKey("FK_X", "ZZ_FILHO", "nu_nada", "ZZ_PAI", "nu_nada2"); }),
            "Campo \"nu_nada\" não existe na tabela \"ZZ_FILHO\".");
  EXPECT_EQ(MessageOf([&] { conn_->addForeignKey("FK_X", "ZZ_FILHO", "ZZ_PAI_ID", "zz_pai", "nu_nada2"); }),
            "Campo \"nu_nada2\" não existe na tabela \"zz_pai\".");
  EXPECT_FALSE(conn_->ForeignKeyExists("FK_X"));
}

// The limit is 26 characters: FK_ plus 23 letters is 26 and runs, FK_ plus 24 letters is 27 and is
// refused before any statement, so no constraint of that name exists.
TEST_F(FirebirdSchemaTest, AddForeignKey_NameOf26CharactersRuns_27FailsBeforeAnyStatement) {
  conn_->CreateTable("ZZ_LIMITE_PAI");
  conn_->CreateTable("ZZ_LIMITE_FILHO");
  conn_->AddField("ZZ_LIMITE_FILHO", "PAI_ID", ftLargeint, 0, false);
  const QString name27 = "FK_" + QString(24, 'B');
  EXPECT_EQ(MessageOf([&] { conn_->addForeignKey(name27, "ZZ_LIMITE_FILHO", "PAI_ID", "ZZ_LIMITE_PAI", "ID"); }),
            "O tamanho do nome de uma ForeignKey para o banco Firebird é de no máximo 26 caracteres.");
  EXPECT_FALSE(conn_->ForeignKeyExists(name27));
  const QString name26 = "FK_" + QString(23, 'A');
  conn_->addForeignKey(name26, "ZZ_LIMITE_FILHO", "PAI_ID", "ZZ_LIMITE_PAI", "ID");
  EXPECT_TRUE(conn_->ForeignKeyExists(name26));
}

// Rows 1 and 2 hold NULL and receive the default; row 3 keeps Ana. The default has an apostrophe
// and an accent and must be stored intact, then the column becomes NOT NULL and an insert without
// a value is refused.
TEST_F(FirebirdSchemaTest, SetFieldNotNull_FillsEmptyValuesWithTheBoundDefault_ThenRefusesNulls) {
  conn_->CreateTable("ZZ_CRED");
  conn_->AddField("ZZ_CRED", "NM_TITULAR", ftString, 40, false);
  db_->Exec(
      "insert into ZZ_CRED (ID) values (1); insert into ZZ_CRED (ID) values (2);"
      "insert into ZZ_CRED (ID, NM_TITULAR) values (3, 'Ana')");
  conn_->setFieldNotNull("zz_cred", "nm_titular", QString("D'Ávila"));
  EXPECT_EQ(db_->Scalar("select count(*) from ZZ_CRED where NM_TITULAR = 'D''Ávila'"), "2");
  EXPECT_EQ(db_->Scalar("select NM_TITULAR from ZZ_CRED where ID = 3"), "Ana");
  EXPECT_TRUE(Required("ZZ_CRED", "NM_TITULAR"));
  EXPECT_THROW(db_->Exec("insert into ZZ_CRED (ID) values (4)"), Exception);
}

// Seen from a new connection, the column remains nullable after the failure.
TEST_F(FirebirdSchemaTest, SetFieldNotNull_WhenTheChangeFails_TheErrorIsConn0004) {
  conn_->CreateTable("ZZ_SALDO");
  conn_->AddField("ZZ_SALDO", "NU_PONTOS", ftInteger, 0, false);
  db_->Exec("insert into ZZ_SALDO (ID) values (1)");
  // An empty default leaves the empty value in place, and Firebird refuses the change.
  const QString message = MessageOf([&] { conn_->setFieldNotNull("ZZ_SALDO", "NU_PONTOS", QVariant()); });
  EXPECT_TRUE(message.startsWith("Error: CONN-0004\r")) << message.toStdString();
  EXPECT_TRUE(message.contains("NULLs present")) << message.toStdString();
  EXPECT_FALSE(db_->Connect()->GetFieldDef("ZZ_SALDO", "NU_PONTOS")->Required);
}

// The passed transaction is committed by the helper, the existing NULL becomes 7, and the column
// is required afterwards.
TEST_F(FirebirdSchemaTest, SetFieldNotNull_InAPassedTransaction_CommitsIt) {
  conn_->CreateTable("ZZ_PONTOS");
  conn_->AddField("ZZ_PONTOS", "NU_PONTOS", ftInteger, 0, false);
  db_->Exec("insert into ZZ_PONTOS (ID) values (1)");
  auto tr = conn_->NewTransaction();
  tr->StartTransaction();
  conn_->setFieldNotNull("ZZ_PONTOS", "NU_PONTOS", 7, tr.get());
  EXPECT_FALSE(tr->Active());
  EXPECT_EQ(db_->Scalar("select NU_PONTOS from ZZ_PONTOS"), "7");
  EXPECT_TRUE(Required("ZZ_PONTOS", "NU_PONTOS"));
}

// The column starts NOT NULL; after setFieldNull an insert that leaves it out succeeds.
TEST_F(FirebirdSchemaTest, SetFieldNull_MakesANotNullColumnNullable) {
  conn_->CreateTable("ZZ_FORMA");
  conn_->AddField("ZZ_FORMA", "DE_FORMA", ftString, 20, true);
  ASSERT_TRUE(Required("ZZ_FORMA", "DE_FORMA"));
  conn_->setFieldNull("zz_forma", "de_forma");
  EXPECT_FALSE(Required("ZZ_FORMA", "DE_FORMA"));
  EXPECT_NO_THROW(db_->Exec("insert into ZZ_FORMA (ID) values (1)"));
}

// The constraint takes the name PK_ plus the table plus _ID whatever field it covers: here it is
// PK_ZZ_CLIENTE_PK_ID over CODIGO. Duplicate CODIGO values are then refused.
TEST_F(FirebirdSchemaTest, SetFieldPK_NamesTheConstraintAfterTheTableAlone) {
  conn_->CreateTablePK("ZZ_CLIENTE_PK", false, false);
  conn_->AddField("ZZ_CLIENTE_PK", "CODIGO", ftInteger, 0, true);
  conn_->setFieldPK("zz_cliente_pk", "codigo");
  EXPECT_EQ(Constraint("PK_ZZ_CLIENTE_PK_ID"), "PRIMARY KEY");
  EXPECT_EQ(db_->Scalar("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s"
                        " on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$CONSTRAINT_NAME = 'PK_ZZ_CLIENTE_PK_ID'"),
            "CODIGO");
  db_->Exec("insert into ZZ_CLIENTE_PK (ID, CODIGO) values (1, 10)");
  EXPECT_THROW(db_->Exec("insert into ZZ_CLIENTE_PK (ID, CODIGO) values (2, 10)"), Exception);
  // A second primary key is the database's refusal.
  EXPECT_TRUE(MessageOf([&] { conn_->setFieldPK("ZZ_CLIENTE_PK", "ID"); }).startsWith("Error: CONN-0004\r"));
}

// ---------------------------------------------------------------- SQLite

class SQLiteSchemaTest : public testing::Test {
 protected:
  // Unlike the Firebird fixture, each test gets a new SQLite database, and integer keys are set
  // because SQLite only makes those.
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::SQLite, "schema_sqlite");
    conn_ = db_->Connect();
    conn_->DefaultPKType = ftInteger;
  }
  // sqlite_master keeps the CREATE statement as sent, so the tests compare the exact generated
  // text, double spaces included.
  QString TableSql(const QString& table) const {
    return db_->Scalar("select sql from sqlite_master where name = '" + table + "'");
  }
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TVekDBConnection> conn_;
};

// Two inserts of default values get keys 1 and 2 from AUTOINCREMENT despite the DEFAULT 0, so
// max(ID) is 2.
TEST_F(SQLiteSchemaTest, CreateTable_KeyIsAutoIncrement) {
  conn_->CreateTable("ZZ_MOVTO");
  EXPECT_EQ(TableSql("ZZ_MOVTO"), "CREATE TABLE ZZ_MOVTO  (ID INTEGER NOT NULL DEFAULT 0  PRIMARY KEY AUTOINCREMENT )");
  db_->Exec("insert into ZZ_MOVTO default values; insert into ZZ_MOVTO default values");
  EXPECT_EQ(db_->Scalar("select max(ID) from ZZ_MOVTO"), "2");
}

// Without auto-increment the key is declared as a separate PRIMARY KEY(ID) clause; inserting 5
// twice is refused.
TEST_F(SQLiteSchemaTest, CreateTablePK_WithoutAutoIncrement_IsAPlainPrimaryKey) {
  conn_->CreateTablePK("ZZ_PLACA", true, false);
  EXPECT_EQ(TableSql("ZZ_PLACA"), "CREATE TABLE ZZ_PLACA  (ID INTEGER NOT NULL DEFAULT 0 , PRIMARY KEY(ID))");
  db_->Exec("insert into ZZ_PLACA (ID) values (5)");
  EXPECT_THROW(db_->Exec("insert into ZZ_PLACA (ID) values (5)"), Exception);
}

// The refusal comes before any statement runs, so no table is left behind.
TEST_F(SQLiteSchemaTest, CreateTable_WithTheProgramsBigintKeys_FailsBeforeAnyStatement) {
  conn_->DefaultPKType = ftLargeint;
  EXPECT_EQ(MessageOf([&] { conn_->CreateTable("ZZ_GRANDE"); }), "Tipo ftSmallint não implementado para SQLite.");
  EXPECT_FALSE(conn_->TableExists("ZZ_GRANDE"));
}

// SQLite reports no sizes, keeps ftBoolean and ftGuid, reads ftTime and ftDateTime as ftDateTime
// and ftCurrency as ftFloat, and gives ftUnknown for ftDate. The name comes back as stored in
// upper case even when looked up in lower case.
TEST_F(SQLiteSchemaTest, GetFieldDef_DescribesEachColumnTypeTheHelpersMake) {
  const std::vector<ColumnCase> cases = {
      {ftString, 30, false, ftString, 0},  {ftString, 30, true, ftString, 0},     {ftInteger, 0, true, ftInteger, 0},
      {ftBoolean, 0, false, ftBoolean, 0}, {ftFloat, 0, true, ftFloat, 0},        {ftCurrency, 0, false, ftFloat, 0},
      {ftTime, 0, false, ftDateTime, 0},   {ftDateTime, 0, false, ftDateTime, 0}, {ftGuid, 0, false, ftGuid, 0},
      {ftDate, 0, false, ftUnknown, 0},
  };
  conn_->CreateTable("ZZ_TIPOS");
  for (size_t i = 0; i < cases.size(); ++i) {
    const ColumnCase& c = cases[i];
    const QString field = QStringLiteral("C_%1").arg(i);
    conn_->AddField("ZZ_TIPOS", field, c.made, c.size, c.notNull);
    const auto def = conn_->GetFieldDef("zz_tipos", field.toLower());
    EXPECT_EQ(def->Name, field);
    EXPECT_EQ(def->DataType, c.read) << i;
    EXPECT_EQ(def->Size, c.readSize) << i;
    EXPECT_EQ(def->Required, c.notNull) << i;
  }
}

// Each Firebird-only helper fails with a message naming itself and the kind dbtSQLite3;
// ForeignKeyExists has a message of its own.
TEST_F(SQLiteSchemaTest, ForeignKeysNullabilityAndPrimaryKeys_AreRefusedNamingTheKind) {
  conn_->CreateTable("ZZ_A");
  EXPECT_EQ(MessageOf([&] { conn_->addForeignKey("FK_A", "ZZ_A", "ID", "SYS_LOG", "ID"); }),
            "Função(addForeignKey) não implementada para o banco dbtSQLite3");
  EXPECT_EQ(MessageOf([&] { conn_->setFieldNotNull("ZZ_A", "ID", 0); }),
            "Função(setFieldNotNull) não implementada para o banco dbtSQLite3");
  EXPECT_EQ(MessageOf([&] { conn_->setFieldNull("ZZ_A", "ID"); }),
            "Função(setFieldNull) não implementada para o banco dbtSQLite3");
  EXPECT_EQ(MessageOf([&] { conn_->setFieldPK("ZZ_A", "ID"); }),
            "Função(setFieldPK) não implementada para o banco dbtSQLite3");
  EXPECT_EQ(MessageOf([&] { conn_->ForeignKeyExists("FK_A"); }), "Banco SQLite3 sem suporte a ForeignKey.");
}

}  // namespace
