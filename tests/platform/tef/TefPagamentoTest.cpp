// Payments through the card-payment component on the simulated network: approval, decline, the
// vouchers handed to print, confirmation and undoing.
#include "tests/platform/tef/TefFixture.h"

namespace {

using namespace tef_fixture;
using testing::ElementsAre;

// 1250 cents. The journal and the point-of-sale commands write it as 12.50, and the printed
// voucher writes it as R$ 12,50.
const TMoney kValor = TMoney::FromCents(1250);

// Adds only the debit parameters to TefTest. As the tests use them, tef is the component under
// test, pdv records the point-of-sale calls in order, impressoes holds the handed-over vouchers,
// and Linha and PalavrasDesde read the network journal.
class TefPagamento : public TefTest {
 protected:
  // Clearing first leaves exactly these three extra parameters, and the CRT journal line then ends
  // with them as numbered fields. Tests that skip this call get a CRT line without them.
  void DefinirDebito() {
    tef.PayGoWeb.ParametrosAdicionais.clear();
    tef.PayGoWeb.ParametrosAdicionais[PWINFO_AUTHSYST] = "REDE X";
    tef.PayGoWeb.ParametrosAdicionais[PWINFO_CARDTYPE] = "02";
    tef.PayGoWeb.ParametrosAdicionais[PWINFO_FINTYPE] = "01";
  }
};

TEST_F(TefPagamento, DebitApproved_PrintedThenConfirmed) {
  Iniciar("approve-debit.txt");
  DefinirDebito();
  // AutoFinalizarCupom makes a confirmed sale also close the receipt, which shows as the final
  // opeFechaCupom.
  tef.AutoFinalizarCupom = true;

  // True means approved. The response stays pending, with its amount counted in TotalPago, until
  // it is confirmed or undone.
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  ASSERT_EQ(tef.RespostasPendentes().Itens.size(), 1);
  EXPECT_EQ(tef.RespostasPendentes().TotalPago(), kValor);
  EXPECT_FALSE(tef.MouseTecladoBloqueado());
  // The calls follow the script's steps in order. Input is blocked before the first prompt and
  // unblocked once the card is removed, before the approval message is shown.
  EXPECT_THAT(pdv, ElementsAre("BLOQUEIA 1", "AGUARDA 23 7", "MENSAGEM client -1 INSIRA OU PASSE O CARTAO",
                               "PINPAD card", "MENSAGEM client -1 DIGITE A SENHA", "PINPAD pin",
                               "MENSAGEM all -1 AGUARDE, EM PROCESSAMENTO", "MENSAGEM client -1 RETIRE O CARTAO",
                               "PINPAD remove-card", "BLOQUEIA 0", "MSG opmExibirMsgCliente TRANSACAO APROVADA"));

  // Cleared so the next check sees only what printing and confirming do.
  pdv.clear();
  tef.ImprimirTransacoesPendentes();
  tef.ConfirmarTransacoesPendentes(true);
  // The double blank after ABRE-VINCULADO is the empty document number; compare "ABRE-VINCULADO
  // COO-9 01 12.50" further down, where one is given. The linked receipt is closed after its one
  // copy, and confirming then removes the client message and closes the sale.
  EXPECT_THAT(pdv, ElementsAre("ABRE-VINCULADO  01 12.50", "VIA trVinculado 1", "ECF opeFechaVinculado",
                               "MSG opmRemoverMsgCliente ", "ECF opeFechaCupom"));
  ASSERT_EQ(impressoes.size(), 1);
  EXPECT_THAT(impressoes[0].linhas, ElementsAre("      COMPROVANTE DE DEBITO", "        REDE X - VIA CLIENTE",
                                                "VALOR APROVADO: R$ 12,50", "NSU: 000001   AUT: A000001"));
  // Confirming empties the pending list, so a later print or confirm finds nothing.
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());

  // PRINT comes before CONFIRM because printing was called first, and the journal keeps the order
  // of the calls.
  EXPECT_THAT(PalavrasDesde("CRT"), ElementsAre("CRT", "MESSAGE", "PINPAD", "MESSAGE", "PINPAD", "MESSAGE", "WAIT",
                                                "MESSAGE", "PINPAD", "APPROVED", "PRINT", "CONFIRM"));
  // The CRT line records the point of sale's answers as well as the request. An empty document is
  // written as "", a value with a blank is quoted, and the three debit parameters come last.
  EXPECT_EQ(Linha("CRT").Texto(),
            "CRT amount=12.50 index=01 document=\"\" currency=0 ecf-state=V subtotal=12.5 to-pay=0.00 "
            "max-change=0.00 discount=1 cashback=1 41=02 53=\"REDE X\" 59=01");
  EXPECT_EQ(Linha("APPROVED").Texto(), "APPROVED nsu=000001 auth=A000001 amount=12.50 acquirer=\"REDE X\"");
  EXPECT_EQ(Linha("PRINT").Texto(), "PRINT nsu=000001 report=linked copies=1");
  EXPECT_EQ(Linha("CONFIRM").Texto(), "CONFIRM nsu=000001");
}

// A decline returns false and still unblocks input. It leaves nothing to print or confirm, so the
// journal ends at DECLINED.
TEST_F(TefPagamento, Declined_ShowsTheReasonAndLeavesNothingPending) {
  Iniciar("decline.txt");
  DefinirDebito();

  EXPECT_FALSE(tef.CRT(kValor, "01"));
  // The network's two text lines are joined with \r and shown with opmOK.
  EXPECT_THAT(pdv, testing::Contains("MSG opmOK TRANSACAO NEGADA\rSALDO INSUFICIENTE"));
  EXPECT_EQ(pdv.filter("BLOQUEIA").last(), "BLOQUEIA 0");
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
  tef.ImprimirTransacoesPendentes();
  tef.ConfirmarTransacoesPendentes(true);
  EXPECT_TRUE(impressoes.isEmpty());
  EXPECT_EQ(tef.PayGoWeb.Diario.Palavras().last(), "DECLINED");
  EXPECT_EQ(Linha("DECLINED").Campo("text"), "TRANSACAO NEGADA\rSALDO INSUFICIENTE");
}

TEST_F(TefPagamento, UndoneInsteadOfConfirmed_ClosesNothing) {
  Iniciar("approve-debit.txt");
  // AutoFinalizarCupom is on here too, so the missing opeFechaCupom comes from undoing, not from
  // the setting.
  tef.AutoFinalizarCupom = true;
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  tef.ImprimirTransacoesPendentes();
  pdv.clear();
  tef.ConfirmarTransacoesPendentes(false);
  // An undo asked for by the caller carries no reason field, unlike the undos the component makes
  // by itself in the tests below.
  EXPECT_EQ(Linha("UNDO").Texto(), "UNDO nsu=000001");
  EXPECT_TRUE(tef.PayGoWeb.Diario.Linhas("CONFIRM").isEmpty());
  EXPECT_THAT(pdv, ElementsAre("MSG opmRemoverMsgCliente ")) << "no opeFechaCupom for an undone sale";
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
}

// Without MultiplosCartoes, a new CRT first undoes the pending one with reason new-transaction.
// The script's single section repeats and its approve has no nsu, so approvals are numbered in
// turn and the second is 000002.
TEST_F(TefPagamento, ANewPaymentWithOneStillPending_UndoesTheOldOne) {
  Iniciar("approve-debit.txt");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(300), "01"));
  EXPECT_EQ(Linha("UNDO").Texto(), "UNDO nsu=000001 reason=new-transaction");
  ASSERT_EQ(tef.RespostasPendentes().Itens.size(), 1);
  EXPECT_EQ(tef.RespostasPendentes().Itens[0].NSU, "000002");
  EXPECT_EQ(tef.RespostasPendentes().TotalPago(), TMoney::FromCents(300));
}

TEST_F(TefPagamento, MultipleCards_KeepEachPendingUpToTheLimit) {
  Iniciar("approve-debit.txt");
  // With MultiplosCartoes each approval stays pending, so 1250 + 300 cents gives 1550.
  tef.MultiplosCartoes = true;
  tef.NumeroMaximoCartoes = 2;
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(300), "01"));
  EXPECT_EQ(tef.RespostasPendentes().TotalPago(), TMoney::FromCents(1550));
  // In the first test a CRT with nothing pending records to-pay=0.00; here the pending 12.50
  // brings it to -12.50.
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("CRT").last().Campo("to-pay"), "-12.50")
      << "the point of sale is asked what is left to pay with the first card pending";
  // A third card over the limit of two raises an error that names the limit.
  EXPECT_EQ(Falha([&] { tef.CRT(kValor, "01"); }), "Esta venda já usou o número máximo de cartões (2).");

  tef.ImprimirTransacoesPendentes();
  tef.ConfirmarTransacoesPendentes(true);
  // Each pending card prints its own voucher and gets its own CONFIRM.
  EXPECT_EQ(impressoes.size(), 2);
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("CONFIRM").size(), 2);
}

TEST_F(TefPagamento, PointOfSaleQuestions_AreAnsweredIntoTheJournal) {
  Iniciar("approve-debit.txt");
  // Setting estadoECF changes the ecf-state answer from V to L. The third CRT argument is the
  // document number, written unquoted in the journal and passed on to ABRE-VINCULADO.
  estadoECF = "L";
  ASSERT_TRUE(tef.CRT(kValor, "01", "COO-9", 0));
  EXPECT_EQ(Linha("CRT").Texto(),
            "CRT amount=12.50 index=01 document=COO-9 currency=0 ecf-state=L subtotal=12.5 to-pay=0.00 "
            "max-change=0.00 discount=1 cashback=1");
  tef.ImprimirTransacoesPendentes();
  EXPECT_EQ(pdv.filter("ABRE-VINCULADO"), QStringList{"ABRE-VINCULADO COO-9 01 12.50"});
}

TEST_F(TefPagamento, AutomaticPayment_IsRegisteredAndUndoneWhenThePointOfSaleRefuses) {
  Iniciar("approve-debit.txt");
  // AutoEfetuarPagamento makes the component register the payment itself, with the CRT's index 03
  // and its amount.
  tef.AutoEfetuarPagamento = true;
  ASSERT_TRUE(tef.CRT(kValor, "03"));
  EXPECT_THAT(pdv, testing::Contains("PAGAMENTO 03 12.50"));

  // Answering 0 where 1 is expected makes CRT raise and undo the just-approved NSU 000002 with
  // reason payment. last() picks that UNDO over any earlier one in the journal.
  tef.OnComandaECFPagamento = [](const QString&, TMoney, int& retorno) { retorno = 0; };
  EXPECT_EQ(Falha([&] { tef.CRT(kValor, "03"); }), "OnComandaECFPagamento respondeu 0; esperado 1.");
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("UNDO").last().Texto(), "UNDO nsu=000002 reason=payment");
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
}

// Before Iniciar, ADM raises too. An amount of zero or below raises before any CRT line is
// written, so the network never sees it.
TEST_F(TefPagamento, InvalidAmountOrNotStarted_Raise) {
  EXPECT_EQ(Falha([&] { tef.CRT(kValor, "01"); }), "O TEF não foi inicializado.");
  EXPECT_EQ(Falha([&] { tef.ADM(); }), "O TEF não foi inicializado.");
  Iniciar("approve-debit.txt");
  EXPECT_EQ(Falha([&] { tef.CRT(TMoney(), "01"); }), "Valor da transação inválido: 0,00.");
  EXPECT_EQ(Falha([&] { tef.CRT(TMoney::FromCents(-100), "01"); }), "Valor da transação inválido: -1,00.");
  EXPECT_TRUE(tef.PayGoWeb.Diario.Linhas("CRT").isEmpty());
}

// Which copy of the voucher goes to print, by the number of copies and the back-end's settings.
TEST_F(TefPagamento, Copies_FollowNumViasAndTheVoucherSettings) {
  // The first section hands over three vouchers and the second only the client's; both end in
  // approve.
  const QString roteiro =
      "[crt]\n"
      "voucher copy=client text=CLIENTE\n"
      "voucher copy=merchant text=LOJA\n"
      "voucher copy=client-reduced text=REDUZIDA\n"
      "approve\n"
      "[crt]\n"
      "voucher copy=client text=SO-CLIENTE\n"
      "approve\n";
  // One print setup and the voucher texts it must hand over, in order.
  struct Caso {
    int numVias;
    bool diferenciadas;
    bool reduzida;
    bool soCliente;  // the second section: the network gives only the client's copy
    QStringList vias;
  };
  // The rows show the rules. Copies past the second are the merchant's, and the reduced client
  // copy replaces the client copy. Without different copies every copy is the merchant's and the
  // reduced setting does nothing. Zero copies print nothing, and a client-only voucher is printed
  // once per copy.
  const Caso casos[] = {
      {1, true, false, false, {"CLIENTE"}},
      {2, true, false, false, {"CLIENTE", "LOJA"}},
      {3, true, false, false, {"CLIENTE", "LOJA", "LOJA"}},
      {2, true, true, false, {"REDUZIDA", "LOJA"}},
      {2, false, true, false, {"LOJA", "LOJA"}},
      {0, true, false, false, {}},
      {2, true, false, true, {"SO-CLIENTE", "SO-CLIENTE"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.numVias << " copies, different " << c.diferenciadas << ", reduced "
                                    << c.reduzida << ", client only " << c.soCliente);
    // Iniciar restarts the script at its first section for each row.
    Iniciar(roteiro);
    tef.NumVias = c.numVias;
    tef.PayGoWeb.SuportaViasDiferenciadas = c.diferenciadas;
    tef.ImprimirViaClienteReduzida = c.reduzida;
    // This first CRT uses up the first section, so the CRT below plays the client-only second
    // section; the first approval is undone when the new one starts.
    if (c.soCliente) {
      ASSERT_TRUE(tef.CRT(kValor, "01"));
    }
    ASSERT_TRUE(tef.CRT(kValor, "01"));
    // Cleared so that only this one print is counted.
    impressoes.clear();
    pdv.clear();
    tef.ImprimirTransacoesPendentes();

    QStringList vias;
    for (const Impressao& i : impressoes) {
      EXPECT_EQ(i.tipo, TTefTipoRelatorio::trVinculado);
      // Copies are numbered from 1, in the order they are handed over.
      EXPECT_EQ(i.via, vias.size() + 1);
      vias << i.linhas.join('/');
    }
    EXPECT_EQ(vias, c.vias);
    // With n copies there are n − 1 pauses. std::max keeps the zero-copy row at 0 instead of -1.
    EXPECT_EQ(pdv.filter("opmDestaqueVia").size(), std::max<qsizetype>(0, c.vias.size() - 1))
        << "time to tear each copy off before the next";
    EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("PRINT").last().Campo("copies"), QString::number(c.vias.size()));
    // Confirming leaves nothing pending before the next row.
    tef.ConfirmarTransacoesPendentes(true);
  }
}

TEST_F(TefPagamento, PrintingTwice_HandsEachVoucherOverOnce) {
  Iniciar("approve-debit.txt");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  tef.ImprimirTransacoesPendentes();
  // The second call finds the voucher already handed over and prints nothing more.
  tef.ImprimirTransacoesPendentes();
  EXPECT_EQ(impressoes.size(), 1);
}

TEST_F(TefPagamento, PrintRefused_AsksToTryAgainThenPrints) {
  Iniciar("approve-debit.txt");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  // retornoImpressao is what the print handler answers, as the ERROR text below shows; 0 makes the
  // first copy fail.
  retornoImpressao = 0;
  respostasSimNao = {TefModal::mrYes};
  // The replacement handler keeps recording messages. On the yes/no question it answers from
  // respostasSimNao and sets the print answer back to 1, so the retry succeeds.
  tef.OnExibeMsg = [&](TTefOperacaoMensagem op, const QString& msg, int& resultado) {
    pdv << QStringLiteral("MSG %1 %2").arg(Nome(op), msg);
    if (op != TTefOperacaoMensagem::opmYesNo) return;
    resultado = respostasSimNao.takeFirst();
    retornoImpressao = 1;  // paper put back
  };
  pdv.clear();
  tef.ImprimirTransacoesPendentes();
  // A retry starts over by opening the linked receipt again, then prints the copy and closes the
  // receipt.
  EXPECT_THAT(pdv, ElementsAre("ABRE-VINCULADO  01 12.50", "VIA trVinculado 1",
                               "MSG opmYesNo Impressora não responde.\rTentar novamente?", "ABRE-VINCULADO  01 12.50",
                               "VIA trVinculado 1", "ECF opeFechaVinculado"));
  EXPECT_EQ(impressoes.size(), 1);
  // The refused copy is still journaled as ERROR, and the transaction stays pending to be
  // confirmed.
  EXPECT_EQ(Linha("ERROR").Campo("text"), "OnComandaECFImprimeVia respondeu 0; esperado 1.");
  tef.ConfirmarTransacoesPendentes(true);
  EXPECT_EQ(Linha("CONFIRM").Campo("nsu"), "000001");
}

// One way to make printing fail. nome names the test case, quebrar changes tef after approval, and
// erro is the text expected inside the parentheses of the raised message.
struct FalhaImpressao {
  const char* nome;
  std::function<void(TTef&)> quebrar;
  QString erro;
};

class TefFalhaImpressao : public TefPagamento, public testing::WithParamInterface<FalhaImpressao> {};

// One question is asked and no retry follows, so the transaction is undone with reason print and
// the error is raised. Confirming afterwards has nothing left to confirm.
TEST_P(TefFalhaImpressao, NoRetry_UndoesTheTransactionAndRaises) {
  Iniciar("approve-debit.txt");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  GetParam().quebrar(tef);
  EXPECT_EQ(Falha([&] { tef.ImprimirTransacoesPendentes(); }),
            "Transação NSU 000001 desfeita: o comprovante não foi impresso (" + GetParam().erro + ").");
  EXPECT_EQ(pdv.filter("opmYesNo").size(), 1);
  EXPECT_EQ(Linha("UNDO").Texto(), "UNDO nsu=000001 reason=print");
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
  tef.ConfirmarTransacoesPendentes(true);
  EXPECT_TRUE(tef.PayGoWeb.Diario.Linhas("CONFIRM").isEmpty()) << "an undone payment is never confirmed";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TefFalhaImpressao,
    testing::Values(FalhaImpressao{"RefusedCopy",
                                   [](TTef& t) {
                                     // The handler answers 0 where 1 is expected.
                                     t.OnComandaECFImprimeVia = [](auto, int, const QStringList&, int& r) { r = 0; };
                                   },
                                   "OnComandaECFImprimeVia respondeu 0; esperado 1."},
                    FalhaImpressao{"PrinterError",
                                   [](TTef& t) {
                                     // The handler throws, and the exception's message becomes the
                                     // reported error.
                                     t.OnComandaECFImprimeVia = [](auto, int, const QStringList&, int&) {
                                       throw Exception("Sem papel");
                                     };
                                   },
                                   "Sem papel"},
                    FalhaImpressao{"NoPrintHandler", [](TTef& t) { t.OnComandaECFImprimeVia = nullptr; },
                                   "O ponto de venda não atende OnComandaECFImprimeVia."},
                    FalhaImpressao{"LinkedReceiptNotOpened",
                                   [](TTef& t) {
                                     // Opening the linked receipt answers 2 instead of 1.
                                     t.OnComandaECFAbreVinculado = [](const QString&, const QString&, TMoney, int& r) {
                                       r = 2;
                                     };
                                   },
                                   "OnComandaECFAbreVinculado respondeu 2; esperado 1."}),
    [](const testing::TestParamInfo<FalhaImpressao>& info) { return info.param.nome; });

// Each CRT uses the next section, and once the sections run out the last one repeats. That gives
// decline, then 000050 from the script, then the generated 000001 and, on the repeat, 000002. The
// explicit nsu does not move the generated numbering.
TEST_F(TefPagamento, ScriptSections_ArePlayedInTurnAndTheLastOneRepeats) {
  Iniciar("[crt]\ndecline text=PRIMEIRA\n[crt]\napprove nsu=000050\n[crt]\napprove\n");
  EXPECT_FALSE(tef.CRT(kValor, "01"));
  EXPECT_TRUE(tef.CRT(kValor, "01"));
  EXPECT_TRUE(tef.CRT(kValor, "01"));
  EXPECT_TRUE(tef.CRT(kValor, "01"));
  QStringList nsus;
  for (const TTefLinha& l : tef.PayGoWeb.Diario.Linhas("APPROVED")) nsus << l.Campo("nsu");
  EXPECT_EQ(nsus, (QStringList{"000050", "000001", "000002"}));
}

TEST_F(TefPagamento, JournalFile_HoldsWhatTheMemoryHolds) {
  // The log path is set before Iniciar, so the file gets every line from the start; its folder is
  // created here.
  tef.PayGoWeb.ArqLOG = Pasta("log/LogTEFPayGOWeb.txt");
  QDir().mkpath(Pasta("log"));
  Iniciar("approve-debit.txt");
  DefinirDebito();
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  tef.ImprimirTransacoesPendentes();
  tef.ConfirmarTransacoesPendentes(true);

  const QList<TTefLinha> lidas = TTefDiario::LerArquivo(tef.PayGoWeb.ArqLOG);
  // Reading the file back gives the same lines, in the same order and with the same text.
  ASSERT_EQ(lidas.size(), tef.PayGoWeb.Diario.Linhas().size());
  for (qsizetype i = 0; i < lidas.size(); ++i) EXPECT_EQ(lidas[i].Texto(), tef.PayGoWeb.Diario.Linhas()[i].Texto());
  // The second line is the CRT one; its quoted value with a blank reads back without the quotes.
  EXPECT_EQ(lidas[1].Campo("53"), "REDE X");
}

}  // namespace
