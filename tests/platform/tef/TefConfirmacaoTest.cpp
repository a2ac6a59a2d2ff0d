// A decision on a card transaction that the network did not acknowledge: the transaction stays
// pending with its decision, which is sent again (never reversed) at the next start, before the next
// payment and with the next confirmation or undoing.
#include "tests/platform/tef/TefFixture.h"

namespace {

using namespace tef_fixture;

const TMoney kValor = TMoney::FromCents(1250);
const QString kRecusa = QStringLiteral("A rede recusou a confirmação da transação NSU 000001.");

class TefConfirmacaoRecusada : public TefTest {
 protected:
  /// A payment approved and printed, whose confirmation the network refuses `recusas` times; the next
  /// payment is approved too.
  void PagarComConfirmacaoRecusada(int recusas) {
    Iniciar(QStringLiteral("[crt]\n"
                           "voucher copy=client text=PRIMEIRA\n"
                           "approve refuse-confirm=%1\n"
                           "[crt]\n"
                           "voucher copy=client text=SEGUNDA\n"
                           "approve\n")
                .arg(recusas));
    ASSERT_TRUE(tef.CRT(kValor, "01"));
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(Falha([&] { tef.ConfirmarTransacoesPendentes(true); }), kRecusa);
  }

  /// The journal lines that resolve transaction `nsu`, as written.
  QStringList Resolucoes(const QString& nsu) const {
    QStringList linhas;
    for (const TTefLinha& l : tef.PayGoWeb.Diario.Linhas())
      if (QStringList{"CONFIRM", "UNDO", "UNACKNOWLEDGED"}.contains(l.Palavra()) && l.Campo("nsu") == nsu)
        linhas << l.Texto();
    return linhas;
  }

  const QString kNaoReconhecida = QStringLiteral("UNACKNOWLEDGED nsu=000001 decision=confirm text=\"%1\"").arg(kRecusa);
};

TEST_F(TefConfirmacaoRecusada, StaysPendingWithItsDecision) {
  PagarComConfirmacaoRecusada(1);
  ASSERT_EQ(tef.RespostasPendentes().Itens.size(), 1);
  EXPECT_EQ(tef.RespostasPendentes().Itens[0].NSU, "000001");
  EXPECT_EQ(tef.RespostasPendentes().Itens[0].Resolucao, TTefResolucao::Confirmar);
  EXPECT_EQ(tef.RespostasPendentes().TotalPago(), TMoney()) << "no longer a payment of a sale in progress";
  EXPECT_EQ(Resolucoes("000001"), QStringList{kNaoReconhecida});
}

// What comes after a refused confirmation, each one sending the confirmation again.
struct Retomada {
  const char* nome;
  std::function<void(TTef&)> seguir;
};

class TefConfirmacaoRetomada : public TefConfirmacaoRecusada, public testing::WithParamInterface<Retomada> {};

TEST_P(TefConfirmacaoRetomada, SendsTheConfirmationAgain_NeverUndoes) {
  PagarComConfirmacaoRecusada(1);
  EXPECT_EQ(Falha([&] { GetParam().seguir(tef); }), "");
  EXPECT_EQ(Resolucoes("000001"), (QStringList{kNaoReconhecida, "CONFIRM nsu=000001 reason=retry"}));
  for (const TTefResposta& r : tef.RespostasPendentes().Itens) EXPECT_NE(r.NSU, "000001");
}

// Refused again: what came next does not go on (no payment is started), the transaction stays
// pending with its decision, its voucher is not handed over again, and a later try confirms it.
TEST_P(TefConfirmacaoRetomada, RefusedAgain_KeepsItPendingUntilANextTry) {
  PagarComConfirmacaoRecusada(2);
  EXPECT_EQ(Falha([&] { GetParam().seguir(tef); }), kRecusa);
  EXPECT_TRUE(tef.Inicializado()) << "the network the transaction was made on stays";
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("CRT").size(), 1);
  ASSERT_EQ(tef.RespostasPendentes().Itens.size(), 1);
  EXPECT_EQ(tef.RespostasPendentes().Itens[0].Resolucao, TTefResolucao::Confirmar);
  impressoes.clear();
  tef.ImprimirTransacoesPendentes();
  EXPECT_TRUE(impressoes.isEmpty()) << "its voucher went with its own sale";

  ASSERT_TRUE(tef.CRT(TMoney::FromCents(300), "01"));
  EXPECT_EQ(Resolucoes("000001"), (QStringList{kNaoReconhecida, kNaoReconhecida, "CONFIRM nsu=000001 reason=retry"}));
}

INSTANTIATE_TEST_SUITE_P(Casos, TefConfirmacaoRetomada,
                         testing::Values(Retomada{"NextStart", [](TTef& t) { t.Inicializar(); }},
                                         Retomada{"NextPayment", [](TTef& t) { t.CRT(TMoney::FromCents(300), "01"); }},
                                         Retomada{"UndoOfTheNextSale",
                                                  [](TTef& t) { t.ConfirmarTransacoesPendentes(false); }}),
                         [](const testing::TestParamInfo<Retomada>& info) { return info.param.nome; });

TEST_F(TefConfirmacaoRecusada, NextPayment_GoesOnAsUsualOnceTheEarlierOneIsConfirmed) {
  PagarComConfirmacaoRecusada(1);
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(300), "01"));
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("CRT").last().Campo("to-pay"), "0.00");
  impressoes.clear();
  tef.ImprimirTransacoesPendentes();
  tef.ConfirmarTransacoesPendentes(true);
  ASSERT_EQ(impressoes.size(), 1);
  EXPECT_EQ(impressoes[0].linhas, QStringList{"SEGUNDA"});
  EXPECT_EQ(Resolucoes("000002"), QStringList{"CONFIRM nsu=000002"});
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
}

}  // namespace
