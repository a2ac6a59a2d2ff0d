// Card and PIX payments at the kiosk, end to end: the real main form offscreen, a fresh Firebird
// database, the simulated card network playing a script, the receipt printer writing to memory.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "domain/ZVRAcesso.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRGUITEFMenu.h"
#include "kiosk/ZVRGUITEFObtemCampos.h"
#include "platform/tef/TefDiario.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/PagamentoFixture.h"

namespace {

using pagamento_fixture::PagamentoTest;
using namespace estado_kiosk;

// Ticket looked up by most tests. With the default price table its fee shows as 5,00; with
// tabelaSemProduto it shows as 7,00.
constexpr const char* kTicket = "250101120000";

/// The journal words of one approved payment, from the payment on: the amount, the approval, the
/// voucher handed to print, and only then the confirmation.
QStringList DesdeCRT(const QStringList& palavras) { return palavras.mid(palavras.indexOf("CRT")); }

// One card choice: the main-form button to press, the acquirer and card type the network must
// receive in fields 53 and 41, and the payment form ID and description the exit must be recorded
// with. The button is a pointer to member, so each case picks its button on the live form.
struct CasoCartao {
  const char* nome;
  QPushButton* TZVR_Main::*botao;
  const char* adquirente;
  const char* tipoCartao;  // PWINFO_CARDTYPE
  int formaID;
  const char* descricaoForma;
  friend void PrintTo(const CasoCartao& c, std::ostream* os) { *os << c.nome; }
};

// Parameterized over the three network choices; everything else, from the script to the ticket, is
// shared.
class KioskCardPaymentTest : public PagamentoTest, public testing::WithParamInterface<CasoCartao> {};

// The same approval script serves every choice, so the differences checked in the request, the
// settlement and the receipt come from the kiosk's own per-choice parameters.
TEST_P(KioskCardPaymentTest, Approved_RecordsTheExitThenConfirms_AndPrintsTheVoucherInTheReceipt) {
  const CasoCartao& c = GetParam();
  ComCartao("approve-debit.txt");
  StartKiosk();
  // Server time taken before the payment, so DH_SAIDA can be bounded on both sides by the database
  // clock rather than the test machine's clock.
  const TDateTime antes = Base().Now();
  const QString id = LookUp(kTicket, 40);
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), "5,00");

  // Every check below runs right after this click, so the whole payment completes within it:
  // dialogs, recording, printing and confirmation.
  QTest::mouseClick(Main().*c.botao, Qt::LeftButton);

  // The network was asked for the fee with the choice's parameters, and the transaction was confirmed
  // only after its voucher was handed over (and the exit recorded).
  const TTefLinha crt = LinhaDiario("CRT");
  // The network gets the amount with a dot decimal, "5.00", while the page shows "5,00".
  EXPECT_EQ(crt.Campo("amount"), "5.00");
  EXPECT_EQ(crt.Campo("index"), "01");
  EXPECT_EQ(crt.Campo("ecf-state"), "V") << "asked on the payment page";
  EXPECT_EQ(crt.Campo("53"), c.adquirente);
  EXPECT_EQ(crt.Campo("41"), c.tipoCartao);
  EXPECT_EQ(crt.Campo("59"), "01");
  EXPECT_EQ(crt.Campo("max-change"), "0.00");
  EXPECT_EQ(crt.Campo("discount"), "0");
  EXPECT_EQ(crt.Campo("cashback"), "0");
  // Limited to the words from CRT on, so the order checks are not disturbed by words written at
  // start-up.
  const QStringList passos = DesdeCRT(Diario());
  EXPECT_LT(passos.indexOf("APPROVED"), passos.indexOf("PRINT"));
  EXPECT_LT(passos.indexOf("PRINT"), passos.indexOf("CONFIRM"));
  EXPECT_FALSE(passos.contains("UNDO"));
  EXPECT_EQ(LinhaDiario("PRINT").Campo("copies"), "1");
  EXPECT_TRUE(DecisoesCartao().isEmpty()) << "the confirmation acknowledged leaves no record";

  // The exit and its payment.
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  // The fee of 500 cents is stored as paid on the access itself, in addition to the financial
  // movement checked below.
  EXPECT_EQ(MovtoMoney(id, "VL_PAGO"), TMoney::FromCents(500));
  EXPECT_EQ(Base().Movto(id, "SEG_USUARIO_ID_SAIDA"), Seed().usuario);
  const TDateTime saida = Base().MovtoDateTime(id, "DH_SAIDA");
  EXPECT_GE(saida.Value(), antes.Value()) << "the database server's time of the recording";
  EXPECT_LE(saida.Value(), Base().Now().Value());
  // The exit links one financial movement and one billing movement; the checks that follow follow
  // both IDs.
  const QString fin = Base().Movto(id, "FIN_MOVTO_ID");
  const QString fat = Base().Movto(id, "FAT_MOVTO_ID");
  ASSERT_FALSE(fin.isEmpty());
  ASSERT_FALSE(fat.isEmpty());
  // The named parameter F binds the financial movement ID and is reused by the two queries on that
  // movement and its apportionment.
  const auto chave = std::vector<std::pair<QString, QVariant>>{{"F", fin.toLongLong()}};
  EXPECT_EQ(Money("select VL_MOVTO from FIN_MOVTO where ID = :F", chave), TMoney::FromCents(500));
  EXPECT_EQ(Money("select VL_RATEIO from FIN_MOVTO_RATEIO where FIN_MOVTO_ID = :F", chave), TMoney::FromCents(500));
  // Baixa gives the settlement's form ID and amount. Pix settles as form 3, the same as debit.
  EXPECT_EQ(Baixa(id), std::make_pair(QString::number(c.formaID), TMoney::FromCents(500)));
  EXPECT_EQ(Base().Count("FAT_MOVTO", "ID = " + fat), 1);
  EXPECT_EQ(Money("select VL_ITEM from FAT_MOVTO_ITEM where FAT_MOVTO_ID = :F", {{"F", fat.toLongLong()}}),
            TMoney::FromCents(500));
  // Exactly one link row must join the billing and financial movements that the exit points to.
  EXPECT_EQ(Base().Count("FAT_MOVTO_FIN", "FAT_MOVTO_ID = " + fat + " and FIN_MOVTO_ID = " + fin), 1);

  // The receipt, with the card voucher (the client's copy) inside it.
  const QString recibo = Recibo();
  // Each receipt check prints the whole receipt on failure, to show what was actually printed.
  EXPECT_TRUE(recibo.contains("Recibo Nr: " + id)) << recibo.toStdString();
  EXPECT_TRUE(recibo.contains(QString(c.descricaoForma) + ": R$")) << recibo.toStdString();
  EXPECT_TRUE(recibo.contains("COMPROVANTE DE DEBITO")) << recibo.toStdString();
  EXPECT_TRUE(recibo.contains(QString(c.adquirente) + " - VIA CLIENTE")) << recibo.toStdString();
  // Only the customer's copy of the voucher goes into the receipt.
  EXPECT_FALSE(recibo.contains("VIA ESTABELECIMENTO"));

  // The closing page's texts, in order (the network's text cleared in between), and back to idle.
  QStringList fim = mensagens_.mid(mensagens_.indexOf("GRAVANDO LIBERAÇÃO"));
  // The blank placed where the network's text was cleared is dropped, leaving only the closing
  // texts in order.
  fim.removeAll(" ");
  EXPECT_EQ(fim, (QStringList{"GRAVANDO LIBERAÇÃO", "AGUARDE A IMPRESSESSAO DO RECIBO", "FINALIZANDO OPERAÇÃO",
                              "IMPRMINDO RECIBO", "OPERAÇÃO FINALIZADA"}));
  EXPECT_TRUE(mensagens_.contains(QString("INSIRA OU PASSE O CARTAO"))) << "the network's messages on the payment page";
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().Estado, kOcioso);
  EXPECT_TRUE(Main().isEnabled());
  // The voucher text is emptied so it cannot appear on the next driver's receipt.
  EXPECT_TRUE(Main().ComprovanteTEF.isEmpty()) << "cleared for the next driver";
}

// The name generator turns each case's nome into the instance name: Debit, Credit, Pix.
INSTANTIATE_TEST_SUITE_P(
    Choices, KioskCardPaymentTest,
    testing::Values(CasoCartao{"Debit", &TZVR_Main::PnlBtnPagarCartaoDebito, "REDE", "02", 3, "Cartao Debito"},
                    CasoCartao{"Credit", &TZVR_Main::PnlBtnPagarCartaoCredito, "CIELO", "01", 4, "Cartao Credito"},
                    CasoCartao{"Pix", &TZVR_Main::PnlBtnPagarPIX, "PIXBANCO", "02", 3, "Cartao Debito"}),
    [](const testing::TestParamInfo<CasoCartao>& info) { return std::string(info.param.nome); });

// Tests that answer the network's prompts through the kiosk's own dialogs.
class KioskCardDialogueTest : public PagamentoTest {};

TEST_F(KioskCardDialogueTest, MenuAndFields_AreAnsweredThroughTheKioskDialogs) {
  // Inline script, played in order: three messages, a numbered menu, two masked numeric fields, a
  // customer voucher, then approval. Each dialog the kiosk opens must have a handler queued in the
  // same order.
  ComCartao(R"([crt]
message text="AGUARDE" to=client
message text="" to=client
message text="" to=operator
menu title="FORMA DE PAGAMENTO" options="1 - A VISTA|2 - PARCELADO"
field title="DIGITE O CPF" type=numeric mask="@@@.@@@.@@@-@@"
field title="VALOR DA GORJETA" type=numeric mask="@,@@"
voucher copy=client text="CREDITO {AMOUNT}"
approve
)");
  StartKiosk();
  const QString id = LookUp(kTicket, 40);
  QStringList vistos;
  // Handlers are queued before the click, because the dialogs open inside it.
  AoAbrir<TZVRGUITEFMenu>([&](TZVRGUITEFMenu& menu) {
    vistos << menu.lbOpcoes->item(0)->text();
    EXPECT_TRUE(menu.MenuNumerado);
    // On a numbered menu a digit key chooses at once, with no OK. Key '2' picks "2 - PARCELADO",
    // which the journal records as chosen=1.
    QTest::keyClick(menu.lbOpcoes, '2');
  });
  AoAbrir<TZVRGUITEFObtemCampos>([&](TZVRGUITEFObtemCampos& campo) {
    vistos << campo.pTitulo->text();
    // The eleven digits typed are shown through the mask "@@@.@@@.@@@-@@" as 123.456.789-01, but
    // the answer sent back is the bare digits.
    QTest::keyClicks(campo.edtResposta, "12345678901");
    vistos << campo.edtResposta->text();
    QTest::mouseClick(campo.btnOK, Qt::LeftButton);
    // Queued from inside the first field's handler, so it attaches to the second field dialog (the
    // tip) and not the first.
    AoAbrir<TZVRGUITEFObtemCampos>([&](TZVRGUITEFObtemCampos& gorjeta) {
      // "1250" typed into the amount field is shown as "R$ 12,50" and reaches the network as
      // "1250".
      QTest::keyClicks(gorjeta.edtResposta, "1250");
      vistos << gorjeta.edtResposta->text();
      // Return confirms the field the same way OK does.
      QTest::keyClick(gorjeta.edtResposta, Qt::Key_Return);
    });
  });
  // What the network got from the kiosk's dialogs.
  QStringList respostas;
  // A reference to the kiosk's live PayGoWeb object, so replacing its callback affects this
  // payment.
  TTefPayGoWeb& pgweb = Main().TEF->PayGoWeb;
  // Wraps the kiosk's own field callback, captured by value, so the real dialog still answers and
  // the wrapper records what it produced. It must be set before the click, so every field passes
  // through it.
  pgweb.OnObtemCampo = [&respostas, kiosk = pgweb.OnObtemCampo](const TTefDefinicaoCampo& d, QString& resposta,
                                                                bool& validado, bool& cancelado) {
    kiosk(d, resposta, validado, cancelado);
    respostas << resposta;
  };
  QTest::mouseClick(Main().PnlBtnPagarCartaoCredito, Qt::LeftButton);

  // The menu's first row, each field's title, and the text each field showed after typing.
  EXPECT_EQ(vistos, (QStringList{"1 - A VISTA", "DIGITE O CPF", "123.456.789-01", "R$ 12,50"}));
  EXPECT_EQ(respostas, (QStringList{"12345678901", "1250"}))
      << "the typed digits without the mask; an amount as its digits";
  // An empty message clears the customer's text; for the operator it leaves one blank.
  EXPECT_EQ(mensagens_.mid(mensagens_.indexOf("AGUARDE"), 3), (QStringList{"AGUARDE", "", " "}));
  const TTefLinha menu = LinhaDiario("MENU");
  // chosen is zero-based: the second option gives "1".
  EXPECT_EQ(menu.Campo("chosen"), "1");
  EXPECT_EQ(menu.Campo("option"), "2 - PARCELADO");
  // The journal file keeps each field's prompt and length, never what was typed.
  const QList<TTefLinha> diario = TTefDiario::LerArquivo(pgweb.ArqLOG);
  // Collects every FIELD line read back from the journal file; each must carry only the title and
  // the answer's length (11 and 4).
  QStringList campos;
  for (const TTefLinha& l : diario)
    if (l.Palavra() == "FIELD") campos << l.Texto();
  EXPECT_EQ(campos,
            (QStringList{"FIELD title=\"DIGITE O CPF\" length=11", "FIELD title=\"VALOR DA GORJETA\" length=4"}));
  QFile arquivo(pgweb.ArqLOG);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  const QByteArray texto = arquivo.readAll();
  // The raw file is searched for both the bare digits and the masked form, so neither can be
  // stored anywhere in it.
  EXPECT_FALSE(texto.contains("12345678901")) << texto.toStdString();
  EXPECT_FALSE(texto.contains("123.456.789-01")) << texto.toStdString();
  EXPECT_TRUE(Diario().contains("CONFIRM"));
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
}

TEST_F(KioskCardDialogueTest, MenuNotNumberedAsOneBlankHyphenBlank_WaitsForOK) {
  // Two menus whose options use "1- " and "01 - " instead of "1 - ". Per the test's name, neither
  // counts as numbered, so each waits for an explicit OK.
  ComCartao(R"([crt]
menu title="PAGAMENTO" options="1- A VISTA|2- PARCELADO"
menu title="PAGAMENTO" options="01 - A VISTA|02 - PARCELADO"
approve
)");
  StartKiosk();
  LookUp(kTicket, 40);
  std::vector<bool> numerados;
  // Shared by both menus: a digit key must not choose, touching the second row only selects it,
  // and OK then confirms that row.
  const std::function<void(TZVRGUITEFMenu&)> responder = [&](TZVRGUITEFMenu& menu) {
    numerados.push_back(menu.MenuNumerado);
    QTest::keyClick(menu.lbOpcoes, '2');
    EXPECT_TRUE(menu.isVisible()) << "a digit chooses nothing";
    QListWidget* lista = menu.lbOpcoes;
    // Clicks the centre of the second row, in viewport coordinates, where the list receives mouse
    // events.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    EXPECT_TRUE(menu.isVisible()) << "a touch only selects";
    QTest::mouseClick(menu.btnOK, Qt::LeftButton);
  };
  // The second menu's handler is queued from inside the first, so it binds to the second menu.
  AoAbrir<TZVRGUITEFMenu>([&](TZVRGUITEFMenu& menu) {
    responder(menu);
    AoAbrir<TZVRGUITEFMenu>(responder);
  });
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);
  EXPECT_EQ(numerados, (std::vector<bool>{false, false}));
  const auto menus = Main().TEF->PayGoWeb.Diario.Linhas("MENU");
  ASSERT_EQ(menus.size(), 2);
  // The option recorded is the row selected by touch and confirmed with OK.
  EXPECT_EQ(menus[0].Campo("option"), "2- PARCELADO");
  EXPECT_EQ(menus[1].Campo("option"), "02 - PARCELADO");
}

// One way a card payment ends unpaid: the script, whether the test cancels the menu, and the last
// journal word expected.
struct CasoNaoPago {
  const char* nome;
  const char* roteiro;
  bool cancelaMenu;
  const char* ultimaPalavra;
  friend void PrintTo(const CasoNaoPago& c, std::ostream* os) { *os << c.nome; }
};

class KioskCardNotPaidTest : public PagamentoTest, public testing::WithParamInterface<CasoNaoPago> {};

// Whatever ends the transaction, nothing must reach the database, the journal's CONFIRM or PRINT,
// or the printer.
TEST_P(KioskCardNotPaidTest, NothingIsWritten_AndTheKioskGoesBackToIdle) {
  const CasoNaoPago& c = GetParam();
  ComCartao(c.roteiro);
  StartKiosk();
  const QString id = LookUp(kTicket, 40);
  // Only the menu-and-field script opens a menu; pressing Cancel there ends the transaction as
  // CANCELLED.
  if (c.cancelaMenu)
    AoAbrir<TZVRGUITEFMenu>([](TZVRGUITEFMenu& m) { QTest::mouseClick(m.btnCancelar, Qt::LeftButton); });
  // Counted before the click, so any financial row written by the failed payment shows up as a
  // difference.
  const int linhasAntes = LinhasFinanceiras();
  QStringList avisos;
  // The network's own word reaches the driver in a message that closes by itself.
  AoAbrir<TZVRGUIExibirMensagem>([&](TZVRGUIExibirMensagem& d) { avisos << d.lMensagem->text(); });
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);

  EXPECT_EQ(Diario().last(), c.ultimaPalavra);
  EXPECT_FALSE(Diario().contains("CONFIRM"));
  EXPECT_FALSE(Diario().contains("PRINT"));
  // Exactly one message dialog: the network's word, and no second error from the kiosk.
  EXPECT_EQ(avisos.size(), 1);
  // The access keeps status "1", unlike the "4" a recorded exit gets.
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_TRUE(Base().Movto(id, "DH_SAIDA").isEmpty());
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes);
  EXPECT_TRUE(Recibo().isEmpty());
  EXPECT_FALSE(mensagens_.contains(QString("GRAVANDO LIBERAÇÃO")));
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().Estado, kOcioso);
}

// The names Declined and MenuCancelled become the instance names.
INSTANTIATE_TEST_SUITE_P(Outcomes, KioskCardNotPaidTest,
                         testing::Values(CasoNaoPago{"Declined", "decline.txt", false, "DECLINED"},
                                         CasoNaoPago{"MenuCancelled", "menu-and-field.txt", true, "CANCELLED"}),
                         [](const testing::TestParamInfo<CasoNaoPago>& info) { return std::string(info.param.nome); });

// Failures after approval: the exit cannot be recorded, the network refuses a confirmation or
// undo, or the printer fails.
class KioskCardRecordingTest : public PagamentoTest {};

TEST_F(KioskCardRecordingTest, ExitThatCannotBeRecorded_UndoesTheCardTransaction_AndPrintsNothing) {
  ComCartao("approve-debit.txt");
  StartKiosk();
  // The ticket is looked up with tabelaSemProduto, which prices it at 7,00 but whose exit cannot
  // be recorded, so the approved card payment has to be undone.
  const QString id = LookUp(kTicket, 40, pagamento_.tabelaSemProduto);
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), "7,00");
  const int linhasAntes = LinhasFinanceiras();
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);

  const QStringList passos = DesdeCRT(Diario());
  EXPECT_TRUE(passos.contains("APPROVED"));
  EXPECT_FALSE(passos.contains("CONFIRM"));
  // Approved, then undone with no CONFIRM, and undoing is the last step.
  EXPECT_EQ(passos.last(), "UNDO");
  EXPECT_TRUE(DecisoesCartao().isEmpty()) << "the undo acknowledged leaves no record";
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes);
  EXPECT_TRUE(Recibo().isEmpty());
  EXPECT_TRUE(
      mensagens_.contains(QString("NÃO FOI POSSÍVEL REGISTRAR A SAÍDA.\rO PAGAMENTO COM CARTÃO FOI CANCELADO.")))
      << mensagens_.join(" | ").toStdString();
  // The reason for the refused exit reaches the system log, found by its text.
  EXPECT_GE(Base().Count("SYS_LOG", "TX_LOG containing 'sem produto'"), 1) << "the reason is logged";
  EXPECT_EQ(Page(), Main().tabInicio);
}

// The network refuses the first confirmation of a payment whose exit was recorded: the kiosk says so
// and the transaction stays pending; the next payment confirms it first. It is never undone.
TEST_F(KioskCardRecordingTest, ConfirmationRefused_IsConfirmedBeforeTheNextPayment_NeverUndone) {
  // Script in which the network refuses the first confirmation only.
  ComCartao("confirm-refused-once.txt");
  StartKiosk();
  // Two different tickets give two separate accesses, so the second payment is a new transaction
  // that meets the pending one.
  const QString primeiro = LookUp("250101120020", 40);
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);

  EXPECT_EQ(Base().Movto(primeiro, "FL_STATUS_ACESSO"), "4");
  EXPECT_FALSE(Base().Movto(primeiro, "FIN_MOVTO_ID").isEmpty());
  EXPECT_TRUE(
      mensagens_.contains(QString("PAGAMENTO REGISTRADO, MAS NÃO CONFIRMADO COM A REDE.\rPROCURE O ATENDIMENTO.")))
      << mensagens_.join(" | ").toStdString();
  EXPECT_GE(Base().Count("SYS_LOG", "TX_LOG containing 'recusou a confirma'"), 1);
  EXPECT_TRUE(Recibo().contains("NSU 000001")) << "the receipt is printed all the same";
  // The refusal leaves exactly one pending response held in memory for the next payment.
  EXPECT_EQ(DesdeCRT(Diario()).last(), "UNACKNOWLEDGED");
  ASSERT_EQ(Main().TEF->RespostasPendentes().Itens.size(), 1);
  EXPECT_EQ(Page(), Main().tabInicio);

  // Before this payment's CRT, the kiosk resends the first payment's confirmation.
  const QString segundo = LookUp("250101120021", 40);
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);

  EXPECT_EQ(Base().Movto(segundo, "FL_STATUS_ACESSO"), "4");
  // The first exit stays recorded: the kiosk resolves the refused confirmation by confirming
  // again, never by undoing.
  EXPECT_EQ(Base().Movto(primeiro, "FL_STATUS_ACESSO"), "4");
  EXPECT_TRUE(Main().TEF->RespostasPendentes().Itens.isEmpty());
  // In the journal file: the refusal, the confirmation sent again before the next payment, then that
  // payment confirmed; nothing undone.
  EXPECT_EQ(ResolucoesNoDiario(),
            (QStringList{"CRT", "UNACKNOWLEDGED 000001 confirm", "CONFIRM 000001 retry", "CRT", "CONFIRM 000002"}));
  // No decision file remains once both confirmations are acknowledged.
  EXPECT_TRUE(DecisoesCartao().isEmpty());
}

// The network refuses to undo the card payment of an exit that could not be recorded, and the kiosk
// stops before the network took the undo. At the next start the network reports the transaction
// pending; the kiosk's setting confirms pending transactions, but the undo recorded for it is sent:
// the customer who was told the payment was cancelled is not charged.
TEST_F(KioskCardRecordingTest, UndoRefused_ThenTheKioskStops_TheNextStartUndoesIt) {
  // Script in which the network refuses the first undo.
  ComCartao("undo-refused-once.txt");
  StartKiosk();
  const QString id = LookUp(kTicket, 40, pagamento_.tabelaSemProduto);
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);
  EXPECT_TRUE(
      mensagens_.contains(QString("NÃO FOI POSSÍVEL REGISTRAR A SAÍDA.\rO PAGAMENTO COM CARTÃO FOI CANCELADO.")))
      << mensagens_.join(" | ").toStdString();
  EXPECT_EQ(DesdeCRT(Diario()).last(), "UNACKNOWLEDGED");
  // The undo decision is written to a file named after the NSU, with amount and acquirer, so it
  // outlives the process.
  EXPECT_EQ(DecisoesCartao(),
            QStringList{"DecisaoTEF-000001.txt: DECISION nsu=000001 decision=undo amount=7.00 acquirer=REDE"});

  // Dropping the form and then the application stops the kiosk with the undo unacknowledged and
  // its decision file still on disk.
  inicio_.Main.reset();
  inicio_.App.reset();
  // On the next start the network reports NSU 000001 pending, with the same amount and acquirer as
  // the decision file.
  ComCartao("[start]\npending nsu=000001 amount=7.00 acquirer=REDE\n[crt]\napprove\n");
  StartKiosk();

  // The pending transaction is undone as the file recorded, not confirmed as the kiosk's setting
  // for pending transactions would do, and the file is removed once the undo is recorded.
  EXPECT_EQ(ResolucoesNoDiario(),
            (QStringList{"CRT", "UNACKNOWLEDGED 000001 undo", "PENDING 000001 undo", "UNDO 000001 recorded"}));
  EXPECT_TRUE(DecisoesCartao().isEmpty());
  // The exit stays unrecorded, matching the cancellation the customer was told about.
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(Page(), Main().tabInicio);
}

TEST_F(KioskCardRecordingTest, PrinterFailureAfterTheExitIsRecorded_KeepsThePayment) {
  ComCartao("approve-debit.txt");
  StartKiosk();
  const QString id = LookUp(kTicket, 40);
  // The printer fails only after the exit is recorded and the voucher handed over.
  impressora_->Recusar("sem papel");
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);

  // A print failure after recording still ends in CONFIRM; the payment is kept.
  EXPECT_EQ(DesdeCRT(Diario()).last(), "CONFIRM");
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_FALSE(Base().Movto(id, "FIN_MOVTO_ID").isEmpty());
  EXPECT_TRUE(mensagens_.contains(QString("NÃO FOI POSSÍVEL IMPRIMIR O RECIBO.")))
      << mensagens_.join(" | ").toStdString();
  // The failure message is shown, but the closing sequence still reaches its final text.
  EXPECT_EQ(mensagens_.last(), "OPERAÇÃO FINALIZADA");
  EXPECT_GE(Base().Count("SYS_LOG", "TX_LOG containing 'sem papel'"), 1);
  EXPECT_EQ(Page(), Main().tabInicio);
}

}  // namespace
