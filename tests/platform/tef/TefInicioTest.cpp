// Starting the card-payment component, the transactions an earlier run left pending, and the
// administrative functions.
#include <QDir>
#include <QFileInfo>

#include "tests/platform/tef/TefFixture.h"

namespace {

using namespace tef_fixture;
using testing::ElementsAre;

using TefInicio = TefTest;

// Lower-case "simulada" is accepted and journalled as typed, unlike the fixture's "SIMULADA".
TEST_F(TefInicio, Start_JournalsTheIdentificationAndCreatesTheFolders) {
  tef.PathBackup = Pasta("app/data");
  tef.PayGoWeb.DiretorioTrabalho = Pasta("app/lib/TEF/PayGoWEB");
  tef.PayGoWeb.PathDLL = tef.PayGoWeb.DiretorioTrabalho;
  tef.PayGoWeb.Rede = "simulada";
  Iniciar("approve-debit.txt");

  // The backup and work folders did not exist under the temporary directory, so starting must
  // create them.
  EXPECT_TRUE(tef.Inicializado());
  EXPECT_EQ(tef.GPAtual(), TTefGerenciador::gpPayGoWeb);
  EXPECT_TRUE(QFileInfo(tef.PathBackup).isDir());
  EXPECT_TRUE(QFileInfo(tef.PayGoWeb.DiretorioTrabalho).isDir());
  // The identification comes from the fixture's Preparar, different-copies=1 from
  // SuportaViasDiferenciadas, and library and work match because PathDLL was set to
  // DiretorioTrabalho.
  EXPECT_EQ(Linha("INIT").Texto(),
            QStringLiteral("INIT gp=PAYGOWEB network=simulada script=%1 softwarehouse=\"NV31 Daruroride\" "
                           "certification=1234 application=ZelvorRuroDar version=1.3.7.4 different-copies=1 "
                           "whole-voucher-balance=1 confirm-pending=0 amount-change=1 extended-nsu=0 library=%2 "
                           "work=%2 backup=%3")
                .arg(Amostra("approve-debit.txt"), tef.PayGoWeb.DiretorioTrabalho, tef.PathBackup));
}

// erro is matched as a prefix, because some messages go on past the text given, as MissingScript's
// does after ": ".
struct InicioRuim {
  const char* nome;
  std::function<void(TefTest&)> preparar;
  QString erro;  // the start of the message
};

class TefInicioRuim : public TefTest, public testing::WithParamInterface<InicioRuim> {};

// The script is set directly rather than through Iniciar, so preparar can still override it before
// Inicializar runs.
TEST_P(TefInicioRuim, RaisesAndLeavesTheComponentStopped) {
  tef.PayGoWeb.RoteiroSimulado = Amostra("approve-debit.txt");
  GetParam().preparar(*this);
  const QString erro = Falha([&] { tef.Inicializar(TTefGerenciador::gpPayGoWeb); });
  EXPECT_TRUE(erro.startsWith(GetParam().erro)) << erro.toStdString();
  EXPECT_FALSE(tef.Inicializado());
  EXPECT_EQ(tef.GPAtual(), TTefGerenciador::gpNenhum);
  // After a failed start the component refuses to take payments.
  EXPECT_EQ(Falha([&] { tef.CRT(TMoney::FromCents(100), "01"); }), "O TEF não foi inicializado.");
}

// A certification code must be four digits, so "123" is short and "12a4" holds a letter. PAYGOWEB
// needs its library folder. A backup path under /proc cannot be created.
INSTANTIATE_TEST_SUITE_P(
    Casos, TefInicioRuim,
    testing::Values(
        InicioRuim{"CertificationOfThreeDigits", [](TefTest& t) { t.tef.Identificacao.RegistroCertificacao = "123"; },
                   "Registro de certificação do TEF inválido: \"123\" (são 4 dígitos)."},
        InicioRuim{"CertificationWithALetter", [](TefTest& t) { t.tef.Identificacao.RegistroCertificacao = "12a4"; },
                   "Registro de certificação do TEF inválido: \"12a4\""},
        InicioRuim{"RealNetworkLibrary",
                   [](TefTest& t) {
                     t.tef.PayGoWeb.Rede = "PAYGOWEB";
                     t.tef.PayGoWeb.PathDLL = "/app/lib/TEF/PayGoWEB";
                   },
                   "A biblioteca da rede PayGo Web (pasta \"/app/lib/TEF/PayGoWEB\") não existe nesta plataforma"},
        InicioRuim{"UnknownNetwork", [](TefTest& t) { t.tef.PayGoWeb.Rede = "CIELO"; },
                   "Rede de TEF desconhecida: \"CIELO\"; use PAYGOWEB ou SIMULADA."},
        InicioRuim{"NoScript", [](TefTest& t) { t.tef.PayGoWeb.RoteiroSimulado = ""; },
                   "Roteiro do TEF simulado \"\": arquivo não informado"},
        InicioRuim{"MissingScript", [](TefTest& t) { t.tef.PayGoWeb.RoteiroSimulado = "/no/such/script.txt"; },
                   "Roteiro do TEF simulado \"/no/such/script.txt\": "},
        InicioRuim{"BadScript",
                   [](TefTest& t) { t.tef.PayGoWeb.RoteiroSimulado = t.Escrever("ruim.txt", "[crt]\naprove\n"); },
                   "Roteiro do TEF simulado \""},
        InicioRuim{"FolderThatCannotBeMade", [](TefTest& t) { t.tef.PathBackup = "/proc/zelvor/data"; },
                   "Não foi possível criar a pasta \"/proc/zelvor/data\" do TEF."}),
    [](const testing::TestParamInfo<InicioRuim>& info) { return info.param.nome; });

TEST_F(TefInicio, BadScript_NamesTheFileAndTheLine) {
  const QString roteiro = Escrever("ruim.txt", "# payment\n[crt]\naprove\n");
  tef.PayGoWeb.RoteiroSimulado = roteiro;
  EXPECT_EQ(Falha([&] { tef.Inicializar(); }),
            "Roteiro do TEF simulado \"" + roteiro + "\", linha 3: passo desconhecido \"aprove\"");
  EXPECT_EQ(Linha("ERROR").Campo("text"),
            "Roteiro do TEF simulado \"" + roteiro + "\", linha 3: passo desconhecido \"aprove\"");
}

TEST_F(TefInicio, NoBackEnd_IsRefused) {
  EXPECT_EQ(Falha([&] { tef.Inicializar(TTefGerenciador::gpNenhum); }), "Gerenciador de TEF não suportado: NENHUM.");
}

// decisao and resolucao are the PENDING line's decision field and the journal word that settles
// the transaction.
struct Pendente {
  bool confirmarPendentes;                      // the back-end's setting
  std::optional<TTefStatusPendente> avaliacao;  // what the point of sale decides, if anything
  const char* decisao;
  const char* resolucao;
};

class TefPendenteAoIniciar : public TefTest, public testing::WithParamInterface<Pendente> {};

TEST_P(TefPendenteAoIniciar, IsConfirmedOrUndoneAsDecided) {
  const Pendente& c = GetParam();
  tef.PayGoWeb.ConfirmarTransacoesPendentes = c.confirmarPendentes;
  QStringList avaliadas;
  // The handler checks the pending response it is shown and that status arrives preset to the
  // back-end's own choice, then overrides it only when the case gives an avaliacao.
  tef.PayGoWeb.OnAvaliarTransacaoPendente = [&](TTefStatusPendente& status, const QString& mensagem,
                                                const TTefResposta& resposta) {
    avaliadas << mensagem;
    EXPECT_EQ(resposta.NSU, "000777");
    EXPECT_EQ(resposta.ValorTotal, TMoney::FromCents(1500));
    EXPECT_EQ(resposta.Rede, "REDE");
    EXPECT_EQ(status, c.confirmarPendentes ? TTefStatusPendente::spConfirmar : TTefStatusPendente::spDesfazer)
        << "offered with the back-end's own decision";
    if (c.avaliacao) status = *c.avaliacao;
  };
  Iniciar("pending-at-start.txt");

  // 1500 cents appear as R$ 15,00 in the message offered to the point of sale.
  EXPECT_EQ(avaliadas, QStringList{"Transação pendente: NSU 000777, valor R$ 15,00"});
  EXPECT_EQ(Linha("PENDING").Texto(),
            QStringLiteral("PENDING nsu=000777 amount=15.00 acquirer=REDE decision=%1").arg(c.decisao));
  EXPECT_EQ(tef.PayGoWeb.Diario.Palavras().last(), c.resolucao);
  // The settling line is the journal's last and gives reason=pending.
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas().last().Texto(),
            QStringLiteral("%1 nsu=000777 reason=pending").arg(c.resolucao));
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty()) << "not a payment of this sale";

  // A new payment still works after the pending one is settled, and gets the script's own NSU, not
  // 000777.
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(500), "01"));
  EXPECT_EQ(tef.RespostasPendentes().Itens[0].NSU, "000001");
}

// Two cases follow the back-end's setting; the other two have the point of sale overturn it in
// each direction.
INSTANTIATE_TEST_SUITE_P(Casos, TefPendenteAoIniciar,
                         testing::Values(Pendente{true, std::nullopt, "confirm", "CONFIRM"},
                                         Pendente{false, std::nullopt, "undo", "UNDO"},
                                         Pendente{true, TTefStatusPendente::spDesfazer, "undo", "UNDO"},
                                         Pendente{false, TTefStatusPendente::spConfirmar, "confirm", "CONFIRM"}));

// The approved payment is never confirmed, so starting again must undo it with reason=restart.
TEST_F(TefInicio, StartingAgainWithAPaymentPending_UndoesIt) {
  Iniciar("approve-debit.txt");
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(700), "01"));
  Iniciar("approve-debit.txt");
  EXPECT_EQ(Linha("UNDO").Texto(), "UNDO nsu=000001 reason=restart");
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
}

// gpNenhum is accepted here; estadoECF "L" is journalled as ecf-state, and escolhaMenu 1 picks the
// second option, the summary report.
TEST_F(TefInicio, AdministrativeFunctions_PrintTheReportAtOnceInEveryCopy) {
  Iniciar("adm-report.txt");
  tef.NumVias = 2;
  escolhaMenu = 1;
  estadoECF = "L";
  ASSERT_TRUE(tef.ADM(TTefGerenciador::gpNenhum));

  // Keyboard and mouse are unblocked before printing; the DESTAQUE prompt comes only between the
  // two copies, not after the last.
  EXPECT_THAT(pdv, ElementsAre("BLOQUEIA 1", "AGUARDA 23 7",
                               "MENU 1 - REIMPRESSAO|2 - RELATORIO RESUMIDO|3 - TESTE DE COMUNICACAO 0", "BLOQUEIA 0",
                               "ECF opeAbreGerencial", "VIA trGerencial 1", "MSG opmDestaqueVia DESTAQUE A 1a VIA",
                               "VIA trGerencial 2", "ECF opeFechaGerencial"));
  ASSERT_EQ(impressoes.size(), 2);
  for (const Impressao& i : impressoes) {
    EXPECT_EQ(i.tipo, TTefTipoRelatorio::trGerencial);
    EXPECT_THAT(i.linhas, ElementsAre("       RELATORIO RESUMIDO", "TRANSACOES DO DIA: 3", "TOTAL: R$ 57,50"));
  }
  // The report is confirmed only after it is printed, in both copies.
  EXPECT_THAT(PalavrasDesde("ADM"), ElementsAre("ADM", "MENU", "WAIT", "APPROVED", "PRINT", "CONFIRM"));
  EXPECT_EQ(Linha("ADM").Campo("ecf-state"), "L");
  EXPECT_EQ(Linha("MENU").Campo("option"), "2 - RELATORIO RESUMIDO");
  EXPECT_EQ(Linha("PRINT").Texto(), "PRINT nsu=000001 report=administrative copies=2");
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty()) << "a report is not a payment";
  EXPECT_TRUE(tef.ADM(TTefGerenciador::gpPayGoWeb)) << "the active back-end named";
}

TEST_F(TefInicio, AdministrativeFunctionsCancelled_PrintNothing) {
  Iniciar("adm-report.txt");
  cancelaMenu = true;
  EXPECT_FALSE(tef.ADM());
  EXPECT_TRUE(impressoes.isEmpty());
  EXPECT_EQ(tef.PayGoWeb.Diario.Palavras().last(), "CANCELLED");
}

// The fixture's print handler returns 0 and records no copy, so the report must be undone and the
// call must raise.
TEST_F(TefInicio, AdministrativeReportNotPrinted_IsUndoneAndRaises) {
  Iniciar("adm-report.txt");
  retornoImpressao = 0;
  EXPECT_EQ(Falha([&] { tef.ADM(); }),
            "Relatório NSU 000001 desfeito: não foi impresso (OnComandaECFImprimeVia respondeu 0; esperado 1.).");
  EXPECT_EQ(Linha("UNDO").Texto(), "UNDO nsu=000001 reason=print");
}

// approve-debit.txt has no [adm] section; the failure must still leave keyboard and mouse
// unblocked.
TEST_F(TefInicio, AdministrativeFunctionsWithoutThemInTheScript_Raise) {
  Iniciar("approve-debit.txt");
  EXPECT_EQ(Falha([&] { tef.ADM(); }),
            "O roteiro do TEF simulado \"" + Amostra("approve-debit.txt") + "\" não tem seção [adm]");
  EXPECT_FALSE(tef.MouseTecladoBloqueado());
}

}  // namespace
