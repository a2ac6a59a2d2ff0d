/*
 * Checks loading of price tables, their time bands and their products from a Firebird database
 * seeded once per suite, including each loader's result for a missing row. A table comes back with
 * its product and all its bands sorted by start time. Bands and products also load on their own,
 * and a band reaches its plan of accounts and that plan's parent. A missing table or band loads as
 * an empty object, while a missing product gives nullptr. Each test gets a fresh TestApp over the
 * shared rows.
 */
#include <memory>

#include <gtest/gtest.h>

#include "domain/ZVRTabPreco.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/TestDatabase.h"

namespace {

// Table 1 has its bands stored out of order, an inactive band among them, and a band of 12.50.
// Table 2 names a product that does not exist and has two bands that start together.
const char* kSeed =
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID) values (100, '1', 'Receitas', null);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID) values (111, '1.1', 'Avulso', 100);"
    "insert into FAT_PRODUTO (ID, NM_PRODUTO, FIN_PLCONTA_ID, VL_PRODUTO, FL_IMPCOMANDA, FL_DADOSCLIENTE,"
    "  FL_CLIENTEUNICOPORITEM) values (1, 'Estacionamento Rotativo', 111, 7.25, 1, 0, 1);"
    "insert into VUVAV_TABELAPRECO (ID, NU_CONVENIO, NU_VIASTICKETENTRADA, NU_VIASTICKETSAIDA,"
    "  FL_TEMPO_FIXO_APOS_PGTO, NU_TEMPO_FIXO_APOS_PGTO, FAT_PRODUTO_ID) values (1, 0, 1, 2, 1, 15, 1);"
    "insert into VUVAV_TABELAPRECO (ID, NU_CONVENIO, NU_VIASTICKETENTRADA, NU_VIASTICKETSAIDA,"
    "  FL_TEMPO_FIXO_APOS_PGTO, NU_TEMPO_FIXO_APOS_PGTO, FAT_PRODUTO_ID) values (2, 7, 0, 0, 0, 0, 999);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (13, 1, '01:00:00', '03:00:00', 12.50, 0, 111, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (11, 1, '00:00:00', '00:15:00', 0, 1, null, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (14, 1, '03:00:00', '23:59:00', 30, 0, 111, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (15, 1, '00:30:00', '00:45:00', 99, 0, 111, 2);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (12, 1, '00:15:00', '01:00:00', 8, 0, 111, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  GEN_SITUACAO_ID) values (22, 2, '00:00:00', '01:00:00', 7, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  GEN_SITUACAO_ID) values (21, 2, '00:00:00', '02:00:00', 9, 1)";

class PriceTables : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "pricetables");
    db_->Exec(kSeed);
  }
  static void TearDownTestSuite() { db_.reset(); }
  void SetUp() override { app_ = std::make_unique<TestApp>(*db_); }

  // Lists band IDs in the order Horarios holds them, so one joined string checks both membership
  // and order.
  static QStringList BandIds(const TZVRTabPreco& t) {
    QStringList ids;
    for (const auto& h : t.Horarios) ids << h->ID;
    return ids;
  }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
};

// Stored order is 13, 11, 14, 15, 12. Sorting by start (00:00, 00:15, 00:30, 01:00, 03:00) gives
// 11, 12, 15, 13, 14. The flag and count columns map to bool and int as seeded.
TEST_F(PriceTables, Table_LoadsFieldsProductAndEveryBandByStartTime) {
  auto t = TZVRTabPreco::Carregar("1");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ID, "1");
  EXPECT_EQ(t->NU_CONVENIO, 0);
  EXPECT_EQ(t->NU_VIASTICKETENTRADA, 1);
  EXPECT_EQ(t->NU_VIASTICKETSAIDA, 2);
  EXPECT_TRUE(t->FL_TEMPO_FIXO_APOS_PGTO);
  EXPECT_EQ(t->NU_TEMPO_FIXO_APOS_PGTO, 15);
  ASSERT_NE(t->Produto, nullptr);
  EXPECT_EQ(t->Produto->NM_PRODUTO, "Estacionamento Rotativo");
  EXPECT_EQ(&t->ExigirProduto(), t->Produto.get());
  // The inactive band 15 is listed too; only the fee calculation leaves it out.
  EXPECT_EQ(BandIds(*t).join(','), "11,12,15,13,14");
}

// An unknown table ID gives an empty object with zero counts, no product and no bands, rather than
// nullptr.
TEST_F(PriceTables, TableMissing_IsAnEmptyRecord) {
  auto t = TZVRTabPreco::Carregar("999");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->ID.isEmpty());
  EXPECT_EQ(t->NU_VIASTICKETSAIDA, 0);
  EXPECT_EQ(t->Produto, nullptr);
  EXPECT_TRUE(t->Horarios.empty());
}

// Table 2 names product 999, which has no row, so Produto stays nullptr and ExigirProduto raises
// with the table's ID in the message.
TEST_F(PriceTables, TableWithoutItsProduct_HasNoneAndRefusesToBeSold) {
  auto t = TZVRTabPreco::Carregar("2");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->NU_CONVENIO, 7);
  EXPECT_EQ(t->Produto, nullptr);
  try {
    t->ExigirProduto();
    FAIL() << "expected an error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Tabela de preço 2 sem produto");
  }
  // Bands 22 and 21 both start at 00:00 and were inserted 22 first, so the tie falls back to ID
  // order.
  EXPECT_EQ(BandIds(*t).join(','), "21,22") << "bands starting together come in ID order";
}

// Band 13 carries its times, the 12.50 price and plan 111. Plan 111 loads its parent 100 as
// PlanoContaPai. The tolerance band 11 has a null plan column, so GetPlanoConta gives nullptr.
TEST_F(PriceTables, Band_LoadsTimesMoneyAndPlanOfAccounts) {
  auto h = TZVRTabPrecoHorario::Carregar("13");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->ID, "13");
  EXPECT_EQ(h->VUVAV_TABELAPRECO_ID, "1");
  EXPECT_EQ(h->HR_INICIO.Format("hh:nn:ss"), "01:00:00");
  EXPECT_EQ(h->HR_FIM.Format("hh:nn:ss"), "03:00:00");
  EXPECT_DOUBLE_EQ(h->VL_TABPRECOHORARIO, 12.5);
  EXPECT_FALSE(h->FL_TOLERANCIA);
  EXPECT_EQ(h->FIN_PLCONTA_ID, "111");
  TNV31FinPlanoConta* plano = h->GetPlanoConta();
  ASSERT_NE(plano, nullptr);
  EXPECT_EQ(plano->DE_PLCONTA, "Avulso");
  ASSERT_NE(plano->PlanoContaPai, nullptr);
  EXPECT_EQ(plano->PlanoContaPai->ID, "100");

  auto tolerancia = TZVRTabPrecoHorario::Carregar("11");
  EXPECT_TRUE(tolerancia->FL_TOLERANCIA);
  EXPECT_EQ(tolerancia->GetPlanoConta(), nullptr);

  auto ausente = TZVRTabPrecoHorario::Carregar("404");
  ASSERT_NE(ausente, nullptr);
  EXPECT_TRUE(ausente->ID.isEmpty());
  EXPECT_TRUE(TZVRTabPrecoHorario::Carregar("")->ID.isEmpty());
}

// The product's 1/0 flag columns come back as bool. Unlike tables and bands, a missing or empty
// product ID gives nullptr.
TEST_F(PriceTables, Product_LoadsOrIsNothing) {
  auto p = TNV31FatProduto::Carregar("1");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ID, "1");
  EXPECT_EQ(p->FIN_PLCONTA_ID, "111");
  EXPECT_DOUBLE_EQ(p->VL_PRODUTO, 7.25);
  EXPECT_TRUE(p->FL_IMPCOMANDA);
  EXPECT_FALSE(p->FL_DADOSCLIENTE);
  EXPECT_TRUE(p->FL_CLIENTEUNICOPORITEM);
  EXPECT_EQ(TNV31FatProduto::Carregar("999"), nullptr);
  EXPECT_EQ(TNV31FatProduto::Carregar(""), nullptr);
}

}  // namespace
