/*
 * Loads finance records from a Firebird database seeded once per suite by kSeed and checks the
 * objects the static Carregar calls build, including records reached through foreign IDs. The seed
 * holds edge cases: a non-standard situation, an operator register pointing at a missing register,
 * an order above 16 bits, a looping chart-of-accounts chain, one with a missing parent, and a
 * movement with two settlements. Missing rows come back null for situations, registers, payment
 * forms and chart entries, but as an empty record for settlements and movements. The last test
 * uses its own database with a dropped table.
 */
#include <memory>

#include <gtest/gtest.h>

#include "domain/BRXSituacao.h"
#include "domain/NV31FinMovto.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/TestDatabase.h"

namespace {

// Situations 1 and 2 are not inserted here; the tests read them as ATIVO and EXCLUIDO from the
// database as created. Operator 21 points at register 999, which does not exist; form 3's order
// 70000 exceeds 16 bits; entries 200 and 201 are each other's parent; 300's parent 404 does not
// exist.
const char* kSeed =
    "insert into GEN_SITUACAO (ID, NM_SITUACAO, GEN_SITUACAO_ID) values (7, 'SUSPENSO', 2);"
    "insert into FIN_CAIXA (ID, DH_ABERTURA, GEN_SITUACAO_ID) values (10, '2024-01-10 08:00:00', 1);"
    "insert into FIN_CAIXAOPERADOR (ID, FIN_CAIXA_ID, SEG_USUARIO_ID, GEN_SITUACAO_ID) values (20, 10, 5, 1);"
    "insert into FIN_CAIXAOPERADOR (ID, FIN_CAIXA_ID, SEG_USUARIO_ID, GEN_SITUACAO_ID) values (21, 999, 5, 7);"
    "insert into FIN_FORMA_PGTO (ID, DE_FORMA_PGTO, DE_FORMA_PGTO_CUPOM, NU_ORDEM, FL_TROCO, GEN_SITUACAO_ID)"
    "  values (1, 'Dinheiro', 'DINHEIRO', 1, 1, 1);"
    "insert into FIN_FORMA_PGTO (ID, DE_FORMA_PGTO, DE_FORMA_PGTO_CUPOM, NU_ORDEM, FL_TROCO, GEN_SITUACAO_ID)"
    "  values (3, 'Cartão de débito', 'DEBITO', 70000, 0, 2);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (100, '1', "
    "'Receitas', null, 1);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (110, '1.1', "
    "'Estacionamento', 100, 1);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (111, '1.1.1', "
    "'Avulso', 110, 2);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (200, '9', 'Ciclo "
    "A', 201, 1);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (201, '9.1', 'Ciclo "
    "B', 200, 1);"
    "insert into FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, FIN_PLCONTA_ID, GEN_SITUACAO_ID) values (300, '8', 'Pai "
    "ausente', 404, 1);"
    "insert into FIN_MOVTO (ID, FIN_CAIXAOPERADOR_ID, DH_MOVTO, DE_HISTORICO, TX_MOVTO, GEN_SITUACAO_ID)"
    "  values (50, 20, '2024-01-10 10:30:15', 'Movimento de Saída(Estacionamento)', 'observação', 1);"
    "insert into FIN_MOVTO_BAIXA (ID, FIN_MOVTO_ID, FIN_FORMA_PGTO_ID, VL_BAIXA, GEN_SITUACAO_ID) values (60, 50, 1, "
    "5.00, 1);"
    "insert into FIN_MOVTO_BAIXA (ID, FIN_MOVTO_ID, FIN_FORMA_PGTO_ID, VL_BAIXA, GEN_SITUACAO_ID) values (61, 50, 3, "
    "3.50, 2)";

// The tests only read, so the seeded database is shared by the suite with no cleanup between
// tests.
class FinanceRecords : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "finrecords");
    db_->Exec(kSeed);
  }
  static void TearDownTestSuite() { db_.reset(); }
  // A fresh TestApp for each test; Carregar takes no connection, and the last test shows it reads
  // through the TestApp built most recently.
  void SetUp() override { app_ = std::make_unique<TestApp>(*db_); }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
};

// Empty and unknown IDs both give null rather than an empty record.
TEST_F(FinanceRecords, Situation_LoadsByIdActiveOrNot_NothingWhenMissing) {
  auto ativo = TBRXSituacao::Carregar("1");
  ASSERT_NE(ativo, nullptr);
  EXPECT_EQ(ativo->ID, "1");
  EXPECT_EQ(ativo->NM_SITUACAO, "ATIVO");
  auto suspenso = TBRXSituacao::Carregar("7");
  ASSERT_NE(suspenso, nullptr) << "loads by ID never test the row's own status";
  EXPECT_EQ(suspenso->NM_SITUACAO, "SUSPENSO");
  EXPECT_EQ(TBRXSituacao::Carregar("999"), nullptr);
  EXPECT_EQ(TBRXSituacao::Carregar(""), nullptr);
}

TEST_F(FinanceRecords, OperatorRegister_LoadsItsGeneralRegisterAndSituations) {
  auto operador = TZVRFinCaixaOperador::Carregar("20");
  ASSERT_NE(operador, nullptr);
  EXPECT_EQ(operador->ID, "20");
  ASSERT_NE(operador->Caixa, nullptr);
  EXPECT_EQ(operador->Caixa->ID, "10");
  ASSERT_NE(operador->Caixa->Situacao, nullptr);
  EXPECT_EQ(operador->Caixa->Situacao->ID, "1");
  ASSERT_NE(operador->Situacao, nullptr);
  EXPECT_EQ(operador->Situacao->NM_SITUACAO, "ATIVO");

  // Operator 21's register 999 is missing, so Caixa stays null while the operator's own situation
  // 7 still loads.
  auto orfao = TZVRFinCaixaOperador::Carregar("21");
  ASSERT_NE(orfao, nullptr);
  EXPECT_EQ(orfao->Caixa, nullptr) << "a register that is not there loads as nothing";
  EXPECT_EQ(orfao->Situacao->NM_SITUACAO, "SUSPENSO");

  EXPECT_EQ(TZVRFinCaixaOperador::Carregar("404"), nullptr);
  EXPECT_EQ(TZVRFinCaixa::Carregar("404"), nullptr);
}

TEST_F(FinanceRecords, PaymentForm_Fields_OrderKeptIn16Bits) {
  auto dinheiro = TZVRFinFormaPGTO::Carregar("1");
  ASSERT_NE(dinheiro, nullptr);
  EXPECT_EQ(dinheiro->DE_FORMA_PGTO, "Dinheiro");
  EXPECT_EQ(dinheiro->DE_FORMA_PGTO_CUPOM, "DINHEIRO");
  EXPECT_EQ(dinheiro->NU_ORDEM, 1);
  EXPECT_TRUE(dinheiro->FL_TROCO);
  auto debito = TZVRFinFormaPGTO::Carregar("3");
  ASSERT_NE(debito, nullptr);
  EXPECT_EQ(debito->DE_FORMA_PGTO, "Cartão de débito");
  // 70000 is kept in 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(debito->NU_ORDEM, 4464);
  EXPECT_FALSE(debito->FL_TROCO);
  EXPECT_EQ(debito->Situacao->ID, "2");
  EXPECT_EQ(TZVRFinFormaPGTO::Carregar("2"), nullptr);
}

TEST_F(FinanceRecords, ChartOfAccounts_ThreeLevels_ChainEndsAtTheTop) {
  auto avulso = TNV31FinPlanoConta::Carregar("111");
  ASSERT_NE(avulso, nullptr);
  EXPECT_EQ(avulso->NU_PLCONTA, "1.1.1");
  EXPECT_EQ(avulso->DE_PLCONTA, "Avulso");
  EXPECT_EQ(avulso->Situacao->ID, "2");
  // Each entry loads its parent through FIN_PLCONTA_ID: 111 to 110 to 100, and 100's null parent
  // ends the chain.
  ASSERT_NE(avulso->PlanoContaPai, nullptr);
  EXPECT_EQ(avulso->PlanoContaPai->ID, "110");
  ASSERT_NE(avulso->PlanoContaPai->PlanoContaPai, nullptr);
  const TNV31FinPlanoConta& topo = *avulso->PlanoContaPai->PlanoContaPai;
  EXPECT_EQ(topo.ID, "100");
  EXPECT_EQ(topo.DE_PLCONTA, "Receitas");
  EXPECT_EQ(topo.PlanoContaPai, nullptr);

  EXPECT_EQ(TNV31FinPlanoConta::Carregar(""), nullptr);
  EXPECT_EQ(TNV31FinPlanoConta::Carregar("404"), nullptr);
  // Entry 300 loads, but its parent 404 is missing, so the parent pointer is null.
  auto semPai = TNV31FinPlanoConta::Carregar("300");
  ASSERT_NE(semPai, nullptr);
  EXPECT_EQ(semPai->PlanoContaPai, nullptr);
}

TEST_F(FinanceRecords, ChartOfAccounts_LoopingChain_EndsAtTheRepeatedEntry) {
  auto a = TNV31FinPlanoConta::Carregar("200");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->PlanoContaPai, nullptr);
  EXPECT_EQ(a->PlanoContaPai->ID, "201");
  // 200's parent is 201 and 201's parent is 200 again; the repeated entry is not loaded a second
  // time, leaving 201's parent null, so the chain ends there instead of looping.
  EXPECT_EQ(a->PlanoContaPai->PlanoContaPai, nullptr);
}

TEST_F(FinanceRecords, Settlement_LoadsItsPaymentFormOnDemand) {
  auto baixa = TZVRFinMovtoBaixa::Carregar("61");
  ASSERT_NE(baixa, nullptr);
  EXPECT_EQ(baixa->ID, "61");
  EXPECT_EQ(baixa->FIN_MOVTO_ID, "50");
  EXPECT_EQ(baixa->FIN_FORMA_PGTO_ID, "3");
  EXPECT_DOUBLE_EQ(baixa->VL_BAIXA, 3.5);
  EXPECT_EQ(baixa->GEN_SITUACAO_ID, "2");
  EXPECT_EQ(baixa->Situacao->NM_SITUACAO, "EXCLUIDO");
  // Carregar leaves FormaPgto null; GetFormaPgto loads form 3 from FIN_FORMA_PGTO_ID on demand.
  EXPECT_EQ(baixa->FormaPgto, nullptr);
  ASSERT_NE(baixa->GetFormaPgto(), nullptr);
  EXPECT_EQ(baixa->GetFormaPgto()->DE_FORMA_PGTO, "Cartão de débito");

  auto ausente = TZVRFinMovtoBaixa::Carregar("404");
  // An unknown ID gives a record with an empty ID rather than null; it has no form, so
  // GetFormaPgto returns null and ExigirFormaPgto throws.
  ASSERT_NE(ausente, nullptr) << "a missing settlement is an empty record";
  EXPECT_TRUE(ausente->ID.isEmpty());
  EXPECT_EQ(ausente->GetFormaPgto(), nullptr);
  EXPECT_THROW(ausente->ExigirFormaPgto(), Exception);
}

TEST_F(FinanceRecords, SettlementBuiltInMemory_KeepsTheFormItsMakerSet) {
  TZVRFinMovtoBaixa pagamento;
  pagamento.FormaPgto = TZVRFinFormaPGTO::Carregar("1");
  pagamento.VL_BAIXA = 12.5;
  TZVRFinFormaPGTO* feita = pagamento.FormaPgto.get();
  // A form set by the caller is returned as is, the same object, by both getters instead of being
  // loaded from FIN_FORMA_PGTO_ID, which was never set here.
  EXPECT_EQ(pagamento.GetFormaPgto(), feita);
  EXPECT_EQ(&pagamento.ExigirFormaPgto(), feita);
}

TEST_F(FinanceRecords, FinancialMovement_LoadsRegisterAndSettlements) {
  auto movto = TZVRFinMovto::Carregar("50");
  ASSERT_NE(movto, nullptr);
  EXPECT_EQ(movto->ID, "50");
  EXPECT_EQ(movto->DE_HISTORICO, "Movimento de Saída(Estacionamento)");
  EXPECT_EQ(movto->TX_MOVTO, "observação");
  EXPECT_EQ(movto->DH_MOVTO.Format("dd/mm/yyyy hh:nn:ss"), "10/01/2024 10:30:15");
  ASSERT_NE(movto->CaixaOperador, nullptr);
  EXPECT_EQ(movto->CaixaOperador->ID, "20");
  EXPECT_EQ(movto->CaixaOperador->Caixa->ID, "10");
  EXPECT_EQ(movto->Situacao->ID, "1");
  EXPECT_TRUE(movto->Baixas.empty()) << "settlements are listed only by CarregarBaixas";
  EXPECT_TRUE(movto->Rateios.empty());

  // Settlements of movement 50 come back as 60 then 61, each able to load its own payment form.
  const auto& baixas = movto->CarregarBaixas();
  ASSERT_EQ(baixas.size(), 2u);
  EXPECT_EQ(baixas[0]->ID, "60");
  EXPECT_DOUBLE_EQ(baixas[0]->VL_BAIXA, 5.0);
  EXPECT_EQ(baixas[0]->GetFormaPgto()->DE_FORMA_PGTO, "Dinheiro");
  EXPECT_EQ(baixas[1]->ID, "61");
  EXPECT_EQ(movto->CarregarBaixas().size(), 4u) << "each call appends the stored settlements again";
}

TEST_F(FinanceRecords, FinancialMovementMissing_IsEmptyAndListsNoSettlements) {
  auto movto = TZVRFinMovto::Carregar("404");
  ASSERT_NE(movto, nullptr);
  // An unknown movement is an empty record whose nested pointers stay null, and it lists no
  // settlements.
  EXPECT_TRUE(movto->ID.isEmpty());
  EXPECT_EQ(movto->CaixaOperador, nullptr);
  EXPECT_EQ(movto->Situacao, nullptr);
  EXPECT_TRUE(movto->CarregarBaixas().empty());
}

TEST_F(FinanceRecords, DatabaseErrorInANestedLoad_ReachesTheCaller) {
  TestDatabase broken(TestDatabase::Kind::Firebird, "finbroken");
  // Movement 50 exists but GEN_SITUACAO is dropped, so loading its situation fails inside the
  // nested load.
  broken.Exec(
      "insert into FIN_MOVTO (ID, GEN_SITUACAO_ID) values (50, 1);"
      "drop table GEN_SITUACAO");
  TestApp app(broken);
  // The EDatabaseError of the nested load is not swallowed: it leaves Carregar.
  EXPECT_THROW(TZVRFinMovto::Carregar("50"), EDatabaseError);
  EXPECT_NE(TZVRFinMovto::Carregar("51"), nullptr) << "no row: no nested load, no error";
}

}  // namespace
