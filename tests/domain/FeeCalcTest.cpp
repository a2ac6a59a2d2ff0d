#include <memory>

#include <gtest/gtest.h>

#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/TestDatabase.h"

namespace {

QString Band(int id, int table, const char* start, const char* end, const char* price, int tolerance = 0,
             int situation = 1, const char* form = "i000000000000000000000001") {
  return QStringLiteral(
             "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO, "
             "FL_TOLERANCIA, FK_FORMARECCONV, GEN_SITUACAO_ID) values (%1, %2, '%3', '%4', %5, %6, '%7', %8);")
      .arg(id)
      .arg(table)
      .arg(start, end, price)
      .arg(tolerance)
      .arg(form)
      .arg(situation);
}

QString Table(int id, int agreement, int fixedFlag, int fixedMinutes) {
  return QStringLiteral(
             "insert into VUVAV_TABELAPRECO (ID, NU_CONVENIO, FL_TEMPO_FIXO_APOS_PGTO, NU_TEMPO_FIXO_APOS_PGTO, "
             "FAT_PRODUTO_ID) values (%1, %2, %3, %4, 1);")
      .arg(id)
      .arg(agreement)
      .arg(fixedFlag)
      .arg(fixedMinutes);
}

// 1: the worked example A with an inactive band among its bands. 4: the same bands with a fixed
// 15 minutes after payment. 3: agreement table C. 2: two bands starting together, the higher ID
// stored first. 5: only an inactive band. 6: one band of 0 minutes. 7: "until midnight", its last
// band entered as ending at 00:00, so the bands add up to 0 minutes.
QString Seed() {
  QString s = "insert into FAT_PRODUTO (ID, NM_PRODUTO) values (1, 'Rotativo');";
  s += Table(1, 0, 0, 15) + Table(4, 0, 1, 15) + Table(3, 7, 0, 0) + Table(2, 0, 0, 0) + Table(5, 0, 0, 0) +
       Table(6, 0, 0, 0) + Table(7, 0, 0, 0);
  for (int t : {1, 4}) {
    const int b = t * 10;
    s += Band(b + 1, t, "00:00:00", "00:15:00", "0", 1) + Band(b + 2, t, "00:15:00", "01:00:00", "8") +
         Band(b + 3, t, "01:00:00", "03:00:00", "12") + Band(b + 4, t, "03:00:00", "23:59:00", "30") +
         Band(b + 5, t, "00:30:00", "00:45:00", "99", 0, 2);
  }
  s += Band(31, 3, "00:00:00", "01:00:00", "5", 0, 1, "i000000000000000000000002") +
       Band(32, 3, "01:00:00", "23:59:00", "10");
  s += Band(22, 2, "00:00:00", "01:00:00", "7") + Band(21, 2, "00:00:00", "02:00:00", "9");
  s += Band(51, 5, "00:00:00", "01:00:00", "5", 0, 2);
  s += Band(61, 6, "08:00:00", "08:00:59", "5");
  s += Band(71, 7, "00:00:00", "01:00:00", "5") + Band(72, 7, "01:00:00", "00:00:00", "10");
  return s;
}

TDateTime Entry() { return TDateTime::Encode(2024, 1, 10, 23, 10, 0); }

class FeeCalcDb : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "feecalc");
    db_->Exec(Seed());
  }
  static void TearDownTestSuite() { db_.reset(); }
  void SetUp() override { app_ = std::make_unique<TestApp>(*db_); }

  // A movement of the given table that entered at Entry() and is charged up to `seconds` later.
  static std::unique_ptr<TZVRAcesso> Stay(qint64 table, double seconds) {
    auto a = std::make_unique<TZVRAcesso>();
    a->ID = "900";
    a->DhEntrada = Entry();
    a->SetTabelaPrecoID(table);
    a->SetDhCalculo(Entry().AddSeconds(seconds));
    return a;
  }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
};

struct FeeCase {
  const char* name;
  qint64 table;
  double stayMinutes;
  qint32 extraMinutes;
  double fee;
  double share;
  const char* finalBand;
  bool tolerance;
  const char* deadline;
};

class FeeCalcDbCases : public FeeCalcDb, public testing::WithParamInterface<FeeCase> {};

TEST_P(FeeCalcDbCases, WritesFeeShareBandToleranceAndDeadline) {
  const FeeCase& c = GetParam();
  auto a = Stay(c.table, c.stayMinutes * 60);
  a->Tolerancia = true;  // stays as it was when no band is reached
  TZVRFuncoesCaixa::CalcularValor(*a, c.extraMinutes);
  EXPECT_DOUBLE_EQ(a->Valor, c.fee);
  EXPECT_DOUBLE_EQ(a->ValorConvenio, c.share);
  EXPECT_DOUBLE_EQ(a->GetValorTotal(), c.fee + c.share);
  ASSERT_NE(a->GetTabPrecoHorario(), nullptr);
  EXPECT_EQ(a->GetTabPrecoHorario()->ID, c.finalBand);
  EXPECT_EQ(a->Tolerancia, c.tolerance);
  EXPECT_EQ(a->GetDhLiberado().Format("dd/mm/yyyy hh:nn:ss"), c.deadline);
}

INSTANTIATE_TEST_SUITE_P(
    FeeCalc, FeeCalcDbCases,
    testing::Values(FeeCase{"Tolerance", 1, 10, 0, 0.0, 0.0, "11", true, "10/01/2024 23:25:00"},
                    FeeCase{"ExtraMinutesCount", 1, 10, 6, 8.0, 0.0, "12", false, "11/01/2024 00:10:00"},
                    // The inactive band (00:30 to 00:45, 99.00) is neither walked nor priced.
                    FeeCase{"InactiveBandSkipped", 1, 20, 0, 8.0, 0.0, "12", false, "11/01/2024 00:10:00"},
                    FeeCase{"TwentySixHoursAcrossMidnight", 1, 1560, 0, 42.0, 0.0, "13", false, "12/01/2024 02:09:00"},
                    FeeCase{"FixedTimeAfterPayment", 4, 1560, 0, 42.0, 0.0, "43", false, "12/01/2024 01:25:00"},
                    FeeCase{"AgreementShare", 3, 90, 0, 10.0, 5.0, "32", false, "11/01/2024 23:09:00"},
                    FeeCase{"EqualStartsInIdOrder", 2, 30, 0, 9.0, 0.0, "21", false, "11/01/2024 01:10:00"},
                    // Bands adding up to 0 minutes: a stay inside the first band is priced there.
                    FeeCase{"UntilMidnightInsideFirstBand", 7, 30, 0, 5.0, 0.0, "71", false, "11/01/2024 00:10:00"},
                    // Under a second: nothing to charge, an empty final band, the tolerance flag untouched.
                    FeeCase{"UnderASecond", 1, 0.4 / 60, 0, 0.0, 0.0, "", true, "10/01/2024 23:10:00"}),
    [](const testing::TestParamInfo<FeeCase>& info) { return std::string(info.param.name); });

TEST_F(FeeCalcDb, NoActiveBands_LeavesTheMovementUnchanged) {
  auto a = Stay(5, 3600);
  a->Valor = 1.25;
  a->ValorConvenio = 2.5;
  a->SetDhLiberado(Entry());
  TZVRFuncoesCaixa::CalcularValor(*a, 0);
  EXPECT_DOUBLE_EQ(a->Valor, 1.25);
  EXPECT_DOUBLE_EQ(a->ValorConvenio, 2.5);
  EXPECT_EQ(a->GetDhLiberado(), Entry());
  EXPECT_EQ(a->GetTabPrecoHorario(), nullptr);
}

TEST_F(FeeCalcDb, BandsOfNoMinutes_StayReachingNoBand_RaisesNamingTheTable) {
  // A 10-minute stay where the only band lasts 0 minutes, and a 90-minute stay past the first band
  // of the "until midnight" table.
  for (const auto& [table, minutes] : {std::pair<qint64, double>{6, 10}, {7, 90}}) {
    SCOPED_TRACE(table);
    auto a = Stay(table, minutes * 60);
    try {
      TZVRFuncoesCaixa::CalcularValor(*a, 0);
      ADD_FAILURE() << "expected an error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QString("Tabela de preço %1: ").arg(table))) << e.Message().toStdString();
    }
    EXPECT_DOUBLE_EQ(a->Valor, 0.0);
    EXPECT_EQ(a->GetTabPrecoHorario(), nullptr);
  }
  auto free = Stay(6, 0.2);
  TZVRFuncoesCaixa::CalcularValor(*free, 0);
  EXPECT_DOUBLE_EQ(free->Valor, 0.0);
}

TEST_F(FeeCalcDb, WithoutPriceTable_RaisesAClearError) {
  auto none = Stay(0, 600);
  EXPECT_THROW(TZVRFuncoesCaixa::CalcularValor(*none, 0), Exception);
  auto missing = Stay(404, 600);
  EXPECT_THROW(TZVRFuncoesCaixa::CalcularValor(*missing, 0), Exception);
}

TEST_F(FeeCalcDb, RepeatedCalculation_OverwritesTheResults) {
  auto a = Stay(1, 1560 * 60);
  TZVRFuncoesCaixa::CalcularValor(*a, 0);
  ASSERT_DOUBLE_EQ(a->Valor, 42.0);
  a->SetDhCalculo(Entry().AddMinutes(16));
  TZVRFuncoesCaixa::CalcularValor(*a, 0);
  EXPECT_DOUBLE_EQ(a->Valor, 8.0);
  EXPECT_EQ(a->GetTabPrecoHorario()->ID, "12");
  EXPECT_EQ(a->GetDhLiberado().Format("dd/mm/yyyy hh:nn:ss"), "11/01/2024 00:10:00");
}

}  // namespace

namespace {

// The same schema on SQLite: a movement loads with its table and is priced alike.
TEST(FeeCalcSqlite, MovementLoadsAndIsPriced) {
  TestDatabase db(TestDatabase::Kind::SQLite, "feecalc");
  db.Exec(Seed() +
          "insert into VUVAV_MOVTO (ID, NU_SMARTCARD, DH_ENTRADA, FL_STATUS_ACESSO, VUVAV_TABELAPRECO_ID) "
          "values (900, '240110231000', '2024-01-10 23:10:00', 1, 1)");
  TestApp app(db);
  QString id;
  ASSERT_TRUE(TZVRAcesso::GetIDTicketAberto("240110231000", id));
  auto a = TZVRAcesso::Carregar(id);
  ASSERT_EQ(a->ID, "900");
  a->SetDhCalculo(a->DhEntrada.AddMinutes(1560));
  TZVRFuncoesCaixa::CalcularValor(*a, 0);
  EXPECT_DOUBLE_EQ(a->Valor, 42.0);
  EXPECT_EQ(a->GetTabPrecoHorario()->ID, "13");
  EXPECT_EQ(a->GetDhLiberado().Format("dd/mm/yyyy hh:nn:ss"), "12/01/2024 02:09:00");
  EXPECT_EQ(a->ExigirTabPreco().ExigirProduto().NM_PRODUTO, "Rotativo");
}

}  // namespace
