// The network's dialogue with the point of sale during a payment: messages, menus, field captures,
// the pin pad, waits for the host, keyboard and mouse blocking, and every way it can end early.
#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "platform/tef/TefDialogoPDV.h"
#include "tests/platform/tef/TefFixture.h"

namespace {

using namespace tef_fixture;
using testing::ElementsAre;

const TMoney kValor = TMoney::FromCents(4000);

using TefDialogo = TefTest;

// The sample script lives in tools/sim/tef; the fixture's menu handler records the options and the
// index it was offered, then overwrites that index with escolhaMenu, and the field handler hands
// out respostasCampo in order.
TEST_F(TefDialogo, MenuAndField_AreAnsweredByThePointOfSaleAndJournalled) {
  Iniciar("menu-and-field.txt");
  // The index is zero-based: 1 picks the second option, which the MENU journal line shows as
  // chosen=1 option="2 - PARCELADO".
  escolhaMenu = 1;
  // One answer for the one field request; a second request would find the list empty and cancel.
  respostasCampo = {"12345678901"};
  ASSERT_TRUE(tef.CRT(kValor, "01"));

  // The trailing 0 is the item the component preselected, logged before the handler replaces it
  // with escolhaMenu.
  EXPECT_THAT(pdv, testing::Contains("MENU 1 - A VISTA|2 - PARCELADO 0")) << "preselected: the first option";
  // ASSERT rather than EXPECT, so the test stops before campos[0] can be read out of range.
  ASSERT_EQ(campos.size(), 1);
  EXPECT_EQ(campos[0].Titulo, "DIGITE O CPF");
  EXPECT_EQ(campos[0].TipoDeDados, TefTipoDado::tdNumerico);
  EXPECT_EQ(campos[0].MascaraDeCaptura, "@@@.@@@.@@@-@@");
  EXPECT_FALSE(campos[0].OcultarDadosDigitados);
  EXPECT_EQ(
      Linha("MENU").Texto(),
      "MENU title=\"FORMA DE PAGAMENTO\" options=\"1 - A VISTA|2 - PARCELADO\" chosen=1 option=\"2 - PARCELADO\"");
  // The journal keeps the field's title and the answer's length (11 for "12345678901"), never the
  // typed digits.
  EXPECT_EQ(Linha("FIELD").Texto(), "FIELD title=\"DIGITE O CPF\" length=11");
}

TEST_F(TefDialogo, MessagesAndPinPad_ReachThePointOfSaleAsScripted) {
  // A message keeps the \r inside its text; without to= it goes to all, and without ms= it carries
  // -1, as the second and third steps show.
  Iniciar(
      "[crt]\n"
      "message text=\"LINHA 1\\rLINHA 2\" to=client ms=-1\n"
      "message text=\"\" to=operator\n"
      "message text=\"CONFIRA O VALOR\" ms=5000\n"
      "pinpad op=confirm\n"
      "approve\n");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  // The pattern keeps only MENSAGEM and PINPAD entries, dropping the BLOQUEIA, AGUARDA and MSG
  // calls around them.
  EXPECT_EQ(pdv.filter(QRegularExpression("^(MENSAGEM|PINPAD)")),
            (QStringList{"MENSAGEM client -1 LINHA 1\rLINHA 2", "MENSAGEM operator -1 ",
                         "MENSAGEM all 5000 CONFIRA O VALOR", "PINPAD confirm"}));
  // Index 2 is the third MESSAGE step; the journal writes to, ms and text in that order whatever
  // order the script used.
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("MESSAGE")[2].Texto(), "MESSAGE to=all ms=5000 text=\"CONFIRA O VALOR\"");
}

// A script that asks the point of sale for everything it can, in order.
const QString kDialogoCompleto =
    "[crt]\n"
    "menu title=PAGAR options=\"A|B\"\n"
    "field title=CPF\n"
    "pinpad op=pin\n"
    "wait seconds=1\n"
    "approve\n";

// One way to end a payment early: preparar changes how the fixture's point of sale answers, and
// the last journal line of palavra must have marca set to "1".
struct Interrupcao {
  const char* nome;
  std::function<void(TefTest&)> preparar;
  const char* palavra;  // the journal line that shows where it ended
  const char* marca;    // and its field
};

class TefInterrupcao : public TefTest, public testing::WithParamInterface<Interrupcao> {};

// respostasCampo is set before preparar, so the FieldCancelled case can still empty it.
TEST_P(TefInterrupcao, EndsThePaymentAsCancelledWithNothingPending) {
  Iniciar(kDialogoCompleto);
  // Answers the CPF field, so the cases that stop later than the field get past it.
  respostasCampo = {"123"};
  GetParam().preparar(*this);

  EXPECT_FALSE(tef.CRT(kValor, "01"));
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
  EXPECT_THAT(pdv, testing::Contains("MSG opmOK OPERACAO CANCELADA"));
  EXPECT_EQ(pdv.filter("BLOQUEIA").last(), "BLOQUEIA 0");
  EXPECT_FALSE(tef.MouseTecladoBloqueado());
  const QStringList palavras = tef.PayGoWeb.Diario.Palavras();
  EXPECT_EQ(palavras.last(), "CANCELLED");
  EXPECT_TRUE(palavras.filter("APPROVED").isEmpty());
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas(GetParam().palavra).last().Campo(GetParam().marca), "1");
}

// The two options A|B take indices 0 and 1, so a choice of 2 is outside them. Only
// ppDigitacaoSenha is cancelled, matching the script's pin step. The second OnAguardaResp call is
// the first one during the host wait, because the first call comes before the network starts. The
// last lambda gives each case its nome as the test name.
INSTANTIATE_TEST_SUITE_P(
    Casos, TefInterrupcao,
    testing::Values(
        Interrupcao{"MenuCancelled", [](TefTest& t) { t.cancelaMenu = true; }, "MENU", "cancelled"},
        Interrupcao{"MenuChoiceOutsideTheOptions", [](TefTest& t) { t.escolhaMenu = 2; }, "MENU", "cancelled"},
        Interrupcao{"NoMenuHandler", [](TefTest& t) { t.tef.PayGoWeb.OnExibeMenu = nullptr; }, "MENU", "cancelled"},
        Interrupcao{"FieldCancelled", [](TefTest& t) { t.respostasCampo.clear(); }, "FIELD", "cancelled"},
        Interrupcao{"NoFieldHandler", [](TefTest& t) { t.tef.PayGoWeb.OnObtemCampo = nullptr; }, "FIELD", "cancelled"},
        Interrupcao{"PinPadCancelled", [](TefTest& t) { t.cancelaPinPad = {TTefOperacaoPinPad::ppDigitacaoSenha}; },
                    "PINPAD", "cancelled"},
        Interrupcao{"WaitForTheHostInterrupted", [](TefTest& t) { t.interrompeEsperaNaChamada = 2; }, "WAIT",
                    "interrupted"}),
    [](const testing::TestParamInfo<Interrupcao>& info) { return info.param.nome; });

// The fixture's OnAguardaResp interrupts on its first call, which comes before the network sends
// any step, so no menu, field or pin pad is reached.
TEST_F(TefDialogo, WaitInterruptedBeforeTheNetworkStarts_AsksNothing) {
  Iniciar(kDialogoCompleto);
  interrompeEsperaNaChamada = 1;
  EXPECT_FALSE(tef.CRT(kValor, "01"));
  EXPECT_THAT(PalavrasDesde("CRT"), ElementsAre("CRT", "CANCELLED"));
  // AGUARDA 23 7 is the only wait the point of sale is told of: the fixture logs just the first
  // OnAguardaResp call.
  EXPECT_THAT(pdv, ElementsAre("BLOQUEIA 1", "AGUARDA 23 7", "BLOQUEIA 0", "MSG opmOK OPERACAO CANCELADA"));
}

TEST_F(TefDialogo, FieldOutsideItsLengths_IsAskedAgainThreeTimesAtMost) {
  const QString roteiro = "[crt]\nfield title=PARCELAS type=numeric min=2 max=3\napprove\n";
  // respostas are typed in order, validado is whether the point of sale says it checked the
  // answer, aprovada is the expected CRT result, and pedidos is how many times the field is asked.
  struct Caso {
    QStringList respostas;
    bool validado;
    bool aprovada;
    int pedidos;
  };
  // With min=2 max=3: "12" passes at once. "1" is short and "1234" is long, so "123" is taken on
  // the third request after two TAMANHO INVALIDO messages. An empty third answer is still too
  // short, which ends the payment with DADO INVALIDO. A validated "1" is accepted as is.
  const Caso casos[] = {
      {{"12"}, false, true, 1},
      {{"1", "1234", "123"}, false, true, 3},
      {{"1", "1234", ""}, false, false, 3},
      {{"1"}, true, true, 1},  // the point of sale checked it itself
  };
  // Each case restarts the component and clears what was recorded, so the counts belong to that
  // case alone.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.respostas.join(',').toStdString());
    Iniciar(roteiro);
    respostasCampo = c.respostas;
    validaCampo = c.validado;
    campos.clear();
    pdv.clear();
    EXPECT_EQ(tef.CRT(kValor, "01"), c.aprovada);
    EXPECT_EQ(campos.size(), c.pedidos);
    EXPECT_EQ(pdv.filter("MENSAGEM all 2000 TAMANHO INVALIDO").size(), c.pedidos - 1);
    if (!c.aprovada) {
      EXPECT_THAT(pdv, testing::Contains("MSG opmOK DADO INVALIDO"));
    }
    // Settles whatever an approved case left pending before the next case starts the component
    // again.
    tef.ConfirmarTransacoesPendentes(false);
  }
}

// A network may ask for a card number, its expiry or its security code without marking the field
// hidden: no typed value reaches the journal, only the prompt and the length.
TEST_F(TefDialogo, TypedAnswers_NeverReachTheJournal) {
  struct Caso {
    const char* campo;
    const char* resposta;
    const char* linha;
  };
  // Only SENHA is marked hidden; the expected lengths follow the answers: 4, 16, 4 and 3
  // characters.
  const Caso casos[] = {
      {"field title=SENHA hidden=1 min=4 max=4", "4321", "FIELD title=SENHA length=4"},
      {"field title=\"NUMERO DO CARTAO\" type=numeric", "4111111111111111",
       "FIELD title=\"NUMERO DO CARTAO\" length=16"},
      {"field title=VALIDADE type=numeric mask=\"@@/@@\"", "1230", "FIELD title=VALIDADE length=4"},
      {"field title=CVV type=numeric min=3 max=4", "987", "FIELD title=CVV length=3"},
  };
  // Numbers a log folder per case, so each case reads a log file of its own.
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    tef.PayGoWeb.ArqLOG = Pasta(QStringLiteral("log%1/LogTEFPayGOWeb.txt").arg(++n));
    QDir().mkpath(Pasta(QStringLiteral("log%1").arg(n)));
    Iniciar(QStringLiteral("[crt]\n%1\napprove\n").arg(c.campo));
    respostasCampo = {c.resposta};
    ASSERT_TRUE(tef.CRT(kValor, "01"));
    // Confirms the approved payment, so nothing is left pending for the next case's start.
    tef.ConfirmarTransacoesPendentes(true);
    EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("FIELD").last().Texto(), c.linha);
    QFile arquivo(tef.PayGoWeb.ArqLOG);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray diario = arquivo.readAll();
    EXPECT_TRUE(diario.contains(QByteArray(c.linha))) << diario.toStdString();
    // The log file is checked as well as the in-memory journal, since both must hold the prompt
    // but not the answer.
    EXPECT_FALSE(diario.contains(c.resposta)) << diario.toStdString();
  }
}

// The script waits 3 seconds against an EsperaSTS of 2; the fixture runs the clock at 0.001 scale,
// so the test does not take real seconds.
TEST_F(TefDialogo, HostSlowerThanEsperaSTS_RaisesAndGivesTheKeyboardBack) {
  Iniciar("[crt]\nwait seconds=3\napprove\n");
  tef.EsperaSTS = 2;
  EXPECT_EQ(Falha([&] { tef.CRT(kValor, "01"); }), "A rede de pagamento não respondeu em 2 segundos.");
  EXPECT_EQ(pdv.filter("BLOQUEIA").last(), "BLOQUEIA 0");
  EXPECT_THAT(PalavrasDesde("CRT"), ElementsAre("CRT", "WAIT", "ERROR"));
  EXPECT_EQ(Linha("WAIT").Texto(), "WAIT seconds=3 timeout=1");
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());

  tef.EsperaSTS = 0;  // no limit
  // The same component, without a new Iniciar, approves once the limit is lifted, so the timeout
  // leaves it usable.
  EXPECT_TRUE(tef.CRT(kValor, "01"));
}

// A wait whose steps do not fit an int is still cut at EsperaSTS, never skipped.
TEST_F(TefDialogo, WaitTooLongToCountInAnInt_StillTimesOut) {
  tef.EsperaSTS = 2;
  // The dialogue is built directly over the fixture's component, with no Iniciar or CRT, so only
  // Aguarda is exercised.
  TTefDialogoPDV dialogo(tef);
  EXPECT_EQ(Falha([&] { dialogo.Aguarda(600000000); }), "A rede de pagamento não respondeu em 2 segundos.");
  EXPECT_EQ(Linha("WAIT").Texto(), "WAIT seconds=600000000 timeout=1");
}

TEST_F(TefDialogo, WaitForTheHost_KeepsThePointOfSaleInformed) {
  Iniciar("[crt]\nwait seconds=2\napprove\n");
  QList<int> segundos;
  // Replaces the fixture's handler, so this wait is neither logged in pdv nor interrupted.
  tef.OnAguardaResp = [&](const QString& arquivo, int s, bool&) {
    EXPECT_EQ(arquivo, "23");
    segundos << s;
  };
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  ASSERT_GE(segundos.size(), 3) << "told before the network starts and again while the host is busy";
  // The first report, 7 seconds, comes before the network starts.
  EXPECT_EQ(segundos.first(), 7);
  // Read backwards the list is sorted ascending, so forwards each report is less than or equal to
  // the one before.
  EXPECT_TRUE(std::is_sorted(segundos.rbegin(), segundos.rend())) << "the time left only goes down";
  EXPECT_GT(segundos.last(), 0);
}

TEST_F(TefDialogo, NetworkFailure_RaisesItsTextAndGivesTheKeyboardBack) {
  // A message step runs before the error, so the failure comes mid-dialogue and not at the start.
  Iniciar("[crt]\nmessage text=CONECTANDO\nerror text=\"SEM COMUNICACAO COM O HOST\"\n");
  EXPECT_EQ(Falha([&] { tef.CRT(kValor, "01"); }), "SEM COMUNICACAO COM O HOST");
  EXPECT_EQ(pdv.filter("BLOQUEIA").last(), "BLOQUEIA 0");
  EXPECT_FALSE(tef.MouseTecladoBloqueado());
  EXPECT_EQ(Linha("ERROR").Campo("text"), "SEM COMUNICACAO COM O HOST");
}

// The handler throws Exception rather than ETef, which Falha does not catch, hence the explicit
// try/catch.
TEST_F(TefDialogo, HandlerThatThrows_ReachesTheCallerWithTheKeyboardGivenBack) {
  Iniciar("menu-and-field.txt");
  tef.PayGoWeb.OnExibeMenu = [](const QString&, const QStringList&, int&, bool&) {
    throw Exception("Diálogo fechado");
  };
  try {
    tef.CRT(kValor, "01");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Diálogo fechado");
  }
  EXPECT_EQ(pdv.filter("BLOQUEIA").last(), "BLOQUEIA 0");
  // The handler's exception is still journalled as an ERROR line with its text.
  EXPECT_EQ(Linha("ERROR").Campo("text"), "Diálogo fechado");
}

TEST_F(TefDialogo, PointOfSaleThatUnblocksWhileWaiting_IsNotUnblockedTwice) {
  Iniciar("approve-debit.txt");
  // The fixture's wait handler unblocks keyboard and mouse itself while they are blocked; the
  // component must then not send a second BLOQUEIA 0.
  desbloqueiaAoAguardar = true;
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  EXPECT_EQ(pdv.filter("BLOQUEIA"), (QStringList{"BLOQUEIA 1", "BLOQUEIA 0"}));
  EXPECT_FALSE(tef.MouseTecladoBloqueado());
}

}  // namespace
