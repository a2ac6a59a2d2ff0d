// Dates, times and date-times typed into a control and shown by it: the text reads as the value it
// names, in the form the control shows or in ISO form, or is refused naming the text; what the driver
// hands back, a date-time value or ISO text, is shown in the control's form.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/Exception.h"
#include "platform/sql/FieldText.h"
#include "platform/sql/SqlQuery.h"
#include "tests/support/DatabaseKinds.h"
#include "tests/support/TestDatabase.h"

namespace {

// The date-time most cases expect: 5 June 2024 at 11:00 with zero seconds, shown by the control as
// "05/06/2024 11:00:00", day first.
const QDateTime kOnze(QDate(2024, 6, 5), QTime(11, 0));

// One typed text, the column type it is read for, and the value it must give; an invalid QVariant
// marks a refusal.
struct CasoTexto {
  const char* texto;
  TFieldType tipo;
  QVariant valor;  // invalid: refused
};

// Missing seconds read as zero ("11:00" gives 11:00:00), surrounding spaces are trimmed, ISO text
// may use a space or "T", a fraction is kept as milliseconds (".250"), and a leap day in a leap
// year is accepted.
TEST(FieldTextDataHoraTest, TypedText_ReadsAsTheValueItNames_InTheShownOrIsoForm) {
  const CasoTexto casos[] = {
      {"05/06/2024 11:00:00", TFieldType::ftDateTime, kOnze},
      {"05/06/2024 11:00", TFieldType::ftDateTime, kOnze},
      {" 05/06/2024 11:00:00 ", TFieldType::ftDateTime, kOnze},
      {"2024-06-05 11:00:00", TFieldType::ftDateTime, kOnze},
      {"2024-06-05T11:00:00", TFieldType::ftDateTime, kOnze},
      {"2024-06-05T11:00", TFieldType::ftDateTime, kOnze},
      {"2024-06-05 11:00:00.250", TFieldType::ftDateTime, QDateTime(QDate(2024, 6, 5), QTime(11, 0, 0, 250))},
      {"29/02/2024 23:59:59", TFieldType::ftDateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
      {"05/06/2024", TFieldType::ftDate, QDate(2024, 6, 5)},
      {"2024-06-05", TFieldType::ftDate, QDate(2024, 6, 5)},
      {"11:00:00", TFieldType::ftTime, QTime(11, 0)},
      {"11:00", TFieldType::ftTime, QTime(11, 0)},
      {"23:59:59", TFieldType::ftTime, QTime(23, 59, 59)},
  };
  for (const CasoTexto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    const QVariant valor = FieldValueFromText(caso.texto, caso.tipo);
    // Comparing type names first makes a result of the wrong QVariant type fail on its own,
    // whatever QVariant equality does across types.
    EXPECT_STREQ(valor.typeName(), caso.valor.typeName()) << "a value of the column's type, never the text";
    EXPECT_EQ(valor, caso.valor) << valor.toString().toStdString();
  }
}

// Refusals cover dates that do not exist (31/02, 30/02), hour 24 and 25, month 13, a cut-off time
// ("1", "11h"), plain words, a date alone for a date-time column and a date-time for a date
// column; the message quotes the text exactly as typed.
TEST(FieldTextDataHoraTest, TextThatIsNoDateOrTime_IsRefusedNamingTheText) {
  struct Caso {
    const char* texto;
    TFieldType tipo;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"31/02/2024 10:00:00", TFieldType::ftDateTime, "\"31/02/2024 10:00:00\" is not a valid date and time"},
      {"amanhã", TFieldType::ftDateTime, "\"amanhã\" is not a valid date and time"},
      {"05/06/2024 24:00:00", TFieldType::ftDateTime, "\"05/06/2024 24:00:00\" is not a valid date and time"},
      {"05/06/2024 1", TFieldType::ftDateTime, "\"05/06/2024 1\" is not a valid date and time"},
      {"05/06/2024", TFieldType::ftDateTime, "\"05/06/2024\" is not a valid date and time"},
      {"2024-13-01 10:00", TFieldType::ftDateTime, "\"2024-13-01 10:00\" is not a valid date and time"},
      {"30/02/2024", TFieldType::ftDate, "\"30/02/2024\" is not a valid date"},
      {"hoje", TFieldType::ftDate, "\"hoje\" is not a valid date"},
      {"05/06/2024 10:00:00", TFieldType::ftDate, "\"05/06/2024 10:00:00\" is not a valid date"},
      {"25:00", TFieldType::ftTime, "\"25:00\" is not a valid time"},
      {"11h", TFieldType::ftTime, "\"11h\" is not a valid time"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    try {
      // Reaching the next line means the text was accepted, so the value it gave is reported; an
      // exception other than EConvertError escapes and fails the test.
      const QVariant valor = FieldValueFromText(caso.texto, caso.tipo);
      ADD_FAILURE() << "read as " << valor.toString().toStdString();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message().toStdString(), caso.mensagem);
    }
  }
}

// Empty and all-space text both give a null value, and a null value shows as empty text, for each
// of the three date types.
TEST(FieldTextDataHoraTest, EmptyText_IsNull_ForEachDateType) {
  for (TFieldType tipo : {TFieldType::ftDateTime, TFieldType::ftDate, TFieldType::ftTime}) {
    EXPECT_TRUE(FieldValueFromText("", tipo).isNull());
    EXPECT_TRUE(FieldValueFromText("   ", tipo).isNull());
    EXPECT_EQ(FieldDisplayText(QVariant(), tipo), "");
  }
}

// A date-time value and ISO text show the same way; milliseconds are dropped on display (".250"
// shows as ":00"), and a date before 1900 shows like any other.
TEST(FieldTextDataHoraTest, StoredValue_IsShownInTheControlsForm_AsAValueOrAsIsoText) {
  struct Caso {
    QVariant valor;
    TFieldType tipo;
    const char* exibido;
  };
  const Caso casos[] = {
      {kOnze, TFieldType::ftDateTime, "05/06/2024 11:00:00"},
      {"2024-06-05 11:00:00", TFieldType::ftDateTime, "05/06/2024 11:00:00"},
      {"2024-06-05T11:00:00.250", TFieldType::ftDateTime, "05/06/2024 11:00:00"},
      {QDateTime(QDate(1858, 11, 17), QTime(0, 0)), TFieldType::ftDateTime, "17/11/1858 00:00:00"},
      {QDate(2024, 6, 5), TFieldType::ftDate, "05/06/2024"},
      {"2024-06-05", TFieldType::ftDate, "05/06/2024"},
      {QTime(11, 0, 5), TFieldType::ftTime, "11:00:05"},
      {"11:00:05", TFieldType::ftTime, "11:00:05"},
      // Text stored before it was read as a date stays visible as it is: showing never fails.
      {"05/06/2024 11:00:00", TFieldType::ftDateTime, "05/06/2024 11:00:00"},
      {"amanhã", TFieldType::ftDateTime, "amanhã"},
      {"hoje", TFieldType::ftDate, "hoje"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.exibido);
    EXPECT_EQ(FieldDisplayText(caso.valor, caso.tipo).toStdString(), caso.exibido);
  }
}

// The round trip holds for these values because none has milliseconds, which the shown form drops.
TEST(FieldTextDataHoraTest, ShownText_ReadsBackAsTheSameValue) {
  const std::pair<QVariant, TFieldType> valores[] = {
      {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), TFieldType::ftDateTime},
      {QDate(2024, 1, 2), TFieldType::ftDate},
      {QTime(0, 0, 1), TFieldType::ftTime},
  };
  for (const auto& [valor, tipo] : valores) {
    const QString exibido = FieldDisplayText(valor, tipo);
    SCOPED_TRACE(exibido.toStdString());
    EXPECT_EQ(FieldValueFromText(exibido, tipo), valor);
  }
}

// ---------------------------------------------------------------- on each kind of database

// A row with a date-time, a date and a time column, and beside them a text and an amount, written
// through a query as a control writes it and read back as a control shows it.
class DataHoraGravadaTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  // The databases live across all tests of the suite and are released only here, once the suite
  // ends.
  static void TearDownTestSuite() {
    for (auto& base : bases_) base.reset();
  }
  void SetUp() override {
    // One slot per database kind, indexed by the kind's enum value; the database and table are
    // made the first time a test of that kind runs.
    std::unique_ptr<TestDatabase>& base = bases_[static_cast<int>(GetParam())];
    if (base == nullptr) {
      base = std::make_unique<TestDatabase>(GetParam(), "field_text_datas");
      // The same declaration on both kinds: SQLite keeps it as text, and the query reads it from there.
      base->Exec(
          "create table T_DATAS (ID integer not null primary key, DH timestamp, DT date, HR time, "
          "NM varchar(20), VL numeric(15,2))");
    }
    db_ = base.get();
    // Each test starts from row 1 with the date columns null and VL 1.50, whatever an earlier test
    // wrote.
    db_->Exec("delete from T_DATAS; insert into T_DATAS (ID, NM, VL) values (1, 'um', 1.50)");
    conn_ = db_->Connect();
  }
  // Only the connection goes; the database stays for the next test of the same kind.
  void TearDown() override { conn_.reset(); }

  /// The row, read by a query of its own transaction.
  struct Leitura {
    std::unique_ptr<TSQLTransaction> tr;
    std::unique_ptr<TSQLQuery> q;
  };
  Leitura Ler() {
    Leitura l{conn_->NewTransaction(), nullptr};
    l.q = std::make_unique<TSQLQuery>(conn_->Connection(), l.tr.get());
    l.q->SetSQL("select * from T_DATAS where ID = 1");
    l.q->Open();
    return l;
  }
  /// The column's value as a control shows it, by the column's own definition.
  static std::string Exibido(TSQLQuery& q, const QString& coluna) {
    TField& campo = q.FieldByName(coluna);
    const TFieldDef& def = q.FieldDefs()[campo.Index()];
    return FieldDisplayText(campo.Value(), def.DataType, def.Decimals).toStdString();
  }
  /// The column's value read as a date-time, in ISO form.
  static std::string Lido(TSQLQuery& q, const QString& coluna) {
    return q.FieldByName(coluna).AsDateTime().ToQDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
  }

  // Static inline, so the databases outlive each fixture instance made per test.
  static inline std::unique_ptr<TestDatabase> bases_[std::size(kDatabaseKinds)];
  TestDatabase* db_ = nullptr;
  std::unique_ptr<TVekDBConnection> conn_;
};

TEST_P(DataHoraGravadaTest, Columns_AreDescribedByTheirDateTypes_TheOthersAsBefore) {
  Leitura l = Ler();
  // Looks up the column's definition by the field's index, as Exibido does.
  const auto tipo = [&](const char* coluna) { return l.q->FieldDefs()[l.q->FieldByName(coluna).Index()]; };
  EXPECT_EQ(tipo("DH").DataType, TFieldType::ftDateTime);
  EXPECT_EQ(tipo("DT").DataType, TFieldType::ftDate);
  EXPECT_EQ(tipo("HR").DataType, TFieldType::ftTime);
  EXPECT_EQ(tipo("NM").DataType, TFieldType::ftString);
  EXPECT_EQ(tipo("VL").Decimals, 2);
  EXPECT_EQ(Exibido(*l.q, "VL"), "1,50");
}

TEST_P(DataHoraGravadaTest, TypedText_IsStoredAsTheValueItNames_AndShownInTheControlsForm) {
  struct Caso {
    const char* dataHora;
    const char* data;
    const char* hora;
  };
  const Caso casos[] = {
      {"05/06/2024 11:00:00", "05/06/2024", "11:00:00"},
      {"2024-06-05T11:00", "2024-06-05", "11:00"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.dataHora);
    // Clearing the columns first keeps the second case from passing on the first case's stored
    // values.
    db_->Exec("update T_DATAS set DH = null, DT = null, HR = null where ID = 1");
    {
      // This reading lives only in the block, so its query and transaction end before the row is
      // read back.
      Leitura l = Ler();
      l.q->Edit();
      for (const auto& [coluna, texto] : {std::pair{"DH", caso.dataHora}, {"DT", caso.data}, {"HR", caso.hora}}) {
        TField& campo = l.q->FieldByName(coluna);
        // Each text is read by its own column's type, as a control would, before it is set on the
        // field.
        campo.SetValue(FieldValueFromText(texto, l.q->FieldDefs()[campo.Index()].DataType));
      }
      l.q->Post();
      l.q->ApplyUpdates();
      // Committing makes the written row visible to the fresh transaction opened below.
      l.tr->Commit();
    }
    Leitura l = Ler();
    EXPECT_EQ(Lido(*l.q, "DH"), "2024-06-05 11:00:00");
    // A date alone reads back at midnight.
    EXPECT_EQ(Lido(*l.q, "DT"), "2024-06-05 00:00:00");
    EXPECT_EQ(Lido(*l.q, "HR"), "1899-12-30 11:00:00") << "a time alone lies on day zero";
    EXPECT_EQ(Exibido(*l.q, "DH"), "05/06/2024 11:00:00");
    EXPECT_EQ(Exibido(*l.q, "DT"), "05/06/2024");
    EXPECT_EQ(Exibido(*l.q, "HR"), "11:00:00");
  }
}

// Each test of the fixture runs once per database kind, named by DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, DataHoraGravadaTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
