/*
 * Checks how TZVRAcesso loads a parking movement by ID from a Firebird database seeded once per
 * suite. The loaded data includes scalar fields and dates, the derived exit parts and permanence,
 * and related records reached through getters: price table, time band, cashier operator and
 * financial movement. It also checks the open-ticket search by card number and the errors raised
 * when a movement has no usable price table. Each test gets a fresh TestApp over the shared
 * database in SetUp.
 */
#include <memory>

#include <gtest/gtest.h>

#include "domain/ZVRAcesso.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/TestDatabase.h"

namespace {

// Ticket 240110100000 has four movements: the one of 10/01 is the newest open one; the one of 11/01
// has its exit; the one of 12/01 has no exit time but was closed at the kiosk (status 4).
const char* kSeed =
    "insert into FIN_CAIXA (ID, GEN_SITUACAO_ID) values (10, 1);"
    "insert into FIN_CAIXAOPERADOR (ID, FIN_CAIXA_ID, GEN_SITUACAO_ID) values (20, 10, 1);"
    "insert into FIN_MOVTO (ID, FIN_CAIXAOPERADOR_ID, DE_HISTORICO, GEN_SITUACAO_ID) values (50, 20, 'Saída', 1);"
    "insert into FIN_FORMA_PGTO (ID, DE_FORMA_PGTO) values (1, 'Dinheiro');"
    "insert into FIN_MOVTO_BAIXA (ID, FIN_MOVTO_ID, FIN_FORMA_PGTO_ID, VL_BAIXA) values (60, 50, 1, 8);"
    "insert into FAT_PRODUTO (ID, NM_PRODUTO) values (1, 'Rotativo');"
    "insert into FAT_PRODUTO (ID, NM_PRODUTO) values (2, 'Perdido');"
    "insert into VUVAV_TABELAPRECO (ID, NU_VIASTICKETSAIDA, FAT_PRODUTO_ID) values (1, 1, 1);"
    "insert into VUVAV_TABELAPRECO (ID, NU_VIASTICKETSAIDA, FAT_PRODUTO_ID) values (3, 2, 2);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO)"
    "  values (12, 1, '00:15:00', '01:00:00', 8);"
    "insert into VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, DH_SAIDA, DH_LIBERADO, FL_STATUS_ACESSO,"
    "  VUVAV_TABELAPRECO_ID, VUVAV_TABPRECOHORARIO_ID, FIN_CAIXAOPERADOR_ID, FIN_MOVTO_ID)"
    "  values (1000, 'ABC1D23', '240110100000', '2024-01-10 10:00:00', null, '2024-01-10 11:00:00', 1, 1, 12, 20, 50);"
    "insert into VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, FL_STATUS_ACESSO, VUVAV_TABELAPRECO_ID)"
    "  values (1001, 'SEMPLACA', '240110100000', '2024-01-09 09:00:00', 1, 1);"
    "insert into VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, DH_SAIDA, FL_STATUS_ACESSO, VUVAV_TABELAPRECO_ID)"
    "  values (1002, 'SEMPLACA', '240110100000', '2024-01-11 09:00:00', '2024-01-12 11:05:30', 4, 1);"
    "insert into VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, FL_STATUS_ACESSO, VUVAV_TABELAPRECO_ID)"
    "  values (1003, 'SEMPLACA', '240110100000', '2024-01-12 09:00:00', 4, 1);"
    "insert into VUVAV_MOVTO (ID, NU_SMARTCARD, DH_ENTRADA, FL_STATUS_ACESSO) values (1004, '880000001004',"
    "  '2024-01-10 12:00:00', 1)";

class ParkingMovements : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "movements");
    db_->Exec(kSeed);
  }
  static void TearDownTestSuite() { db_.reset(); }
  // A new TestApp per test, so nothing one test's app holds reaches the next, while the database
  // stays shared.
  void SetUp() override { app_ = std::make_unique<TestApp>(*db_); }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
};

// Movement 1000 is the fully linked one: band 12, cashier operator 20 of cashier 10, and financial
// movement 50 with one settlement.
TEST_F(ParkingMovements, Load_FillsTheMovementAndItsRecords) {
  auto a = TZVRAcesso::Carregar("1000");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ID, "1000");
  EXPECT_EQ(a->Placa, "ABC1D23");
  EXPECT_EQ(a->NumTicket, "240110100000");
  EXPECT_EQ(a->NumTicketExibicao, "240110100000");
  EXPECT_EQ(a->DhEntrada.Format("dd/mm/yyyy hh:nn:ss"), "10/01/2024 10:00:00");
  EXPECT_TRUE(a->GetDhSaida().IsEmpty()) << "an empty exit column leaves the exit at 0";
  EXPECT_EQ(a->PartesSaida().Ano, 0);
  EXPECT_EQ(a->PermanenciaSaida().TotalMinutos, 0);
  EXPECT_EQ(a->GetDhLiberado().Format("dd/mm/yyyy hh:nn:ss"), "10/01/2024 11:00:00");
  EXPECT_EQ(a->PartesLiberado().Hora, 11);
  EXPECT_EQ(a->GetTabelaPrecoID(), 1);
  EXPECT_EQ(a->FinMovtoID, "50");
  ASSERT_NE(a->GetTabPrecoHorario(), nullptr);
  EXPECT_EQ(a->GetTabPrecoHorario()->ID, "12");
  ASSERT_NE(a->GetCaixaOperador(), nullptr);
  EXPECT_EQ(a->GetCaixaOperador()->Caixa->ID, "10");
  EXPECT_DOUBLE_EQ(a->Valor, 0.0);
  EXPECT_FALSE(a->Tolerancia);

  TZVRFinMovto* fin = a->GetFinMovto();
  ASSERT_NE(fin, nullptr);
  EXPECT_EQ(fin->ID, "50");
  ASSERT_EQ(fin->CarregarBaixas().size(), 1u);
  // GetFinMovto is called again here. The settlement read by CarregarBaixas is returned, not kept
  // in Baixas, so the new object shows none.
  EXPECT_EQ(a->GetFinMovto()->Baixas.size(), 0u) << "loaded anew on every call";
}

// From entry at 09:00:00 to exit at 11:05:30 the next day is 1 day, 2 h, 5 min and 30 s. In whole
// minutes that is 1440 + 120 + 5 = 1565; the seconds are dropped.
TEST_F(ParkingMovements, LoadWithExit_ComputesThePermanenceToIt) {
  auto a = TZVRAcesso::Carregar("1002");
  EXPECT_EQ(a->GetDhSaida().Format("dd/mm/yyyy hh:nn:ss"), "12/01/2024 11:05:30");
  EXPECT_EQ(a->GetPermanenciaTexto(), "1 d, 2 hr, 5 min e 30 segs");
  EXPECT_EQ(a->PermanenciaSaida().TotalMinutos, 1565);
  EXPECT_EQ(a->GetTabPrecoHorario(), nullptr) << "no final band stored";
  EXPECT_EQ(a->GetCaixaOperador(), nullptr);
  EXPECT_EQ(a->GetFinMovto(), nullptr);
}

// A missing or empty ID gives an empty movement object, never nullptr, and its getters then find
// nothing.
TEST_F(ParkingMovements, LoadMissing_IsAnEmptyMovement) {
  auto a = TZVRAcesso::Carregar("404");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->ID.isEmpty());
  EXPECT_EQ(a->GetTabPreco(), nullptr);
  EXPECT_TRUE(TZVRAcesso::Carregar("")->ID.isEmpty());
}

// The out parameter is written only when a movement is found. A failed search, including one for a
// number that is a prefix of a stored one, leaves it as it was.
TEST_F(ParkingMovements, OpenTicket_IsTheNewestEntryWithoutExitAndStillOpen) {
  QString id = "unchanged";
  EXPECT_TRUE(TZVRAcesso::GetIDTicketAberto("240110100000", id));
  EXPECT_EQ(id, "1000");
  EXPECT_TRUE(TZVRAcesso::GetIDTicketAberto("880000001004", id));
  EXPECT_EQ(id, "1004");
  id = "unchanged";
  EXPECT_FALSE(TZVRAcesso::GetIDTicketAberto("999999999999", id));
  EXPECT_EQ(id, "unchanged");
  EXPECT_FALSE(TZVRAcesso::GetIDTicketAberto("24011010000", id)) << "numbers compare exactly";
}

// The price table is loaded on first access and kept while the ID is unchanged. Setting ID 3 loads
// that table, whose product 2 is the one ExigirTabPreco reaches.
TEST_F(ParkingMovements, PriceTable_LoadedLazilyAndAgainForANewId) {
  auto a = TZVRAcesso::Carregar("1000");
  TZVRTabPreco* t = a->GetTabPreco();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ID, "1");
  EXPECT_EQ(a->GetTabPreco(), t) << "held while the ID stays";
  a->SetTabelaPrecoID(3);
  ASSERT_NE(a->GetTabPreco(), nullptr);
  EXPECT_EQ(a->GetTabPreco()->ID, "3");
  EXPECT_EQ(a->ExigirTabPreco().ExigirProduto().NM_PRODUTO, "Perdido");
}

// With no table ID, GetTabPreco gives nullptr and ExigirTabPreco raises with the movement ID in
// the message. With an unknown ID, GetTabPreco gives an empty table, yet both Exigir calls still
// raise.
TEST_F(ParkingMovements, MissingPriceTable_RefusedWithAClearError) {
  auto semTabela = TZVRAcesso::Carregar("1004");
  EXPECT_EQ(semTabela->GetTabPreco(), nullptr);
  try {
    semTabela->ExigirTabPreco();
    FAIL() << "expected an error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Movimento 1004 sem tabela de preço");
  }
  semTabela->SetTabelaPrecoID(77);
  ASSERT_NE(semTabela->GetTabPreco(), nullptr) << "a table that does not exist loads empty";
  EXPECT_THROW(semTabela->ExigirTabPreco(), Exception);
  EXPECT_THROW(semTabela->ExigirTabPrecoHorario(), Exception);
}

}  // namespace
