// The simulated network's script and the journal's line form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include "platform/tef/TefDiario.h"
#include "platform/tef/TefLinha.h"
#include "platform/tef/TefRoteiro.h"
#include "tests/platform/tef/TefFixture.h"

namespace {

using tef_fixture::Amostra;
using tef_fixture::Falha;

// Each value goes through Texto and back through Ler unchanged. The values include blanks, quotes,
// backslashes, CR and LF, an '=' and the empty value.
TEST(TefLinha, Values_SurviveTheRoundTrip) {
  const QString valores[] = {"plain", "",        "two words", "quote \" inside", "back\\slash", "line\rbreak\nfeed",
                             "a=b",   "R$ 12,50"};
  TTefLinha linha("EVENT");
  for (int i = 0; i < static_cast<int>(std::size(valores)); ++i) linha.Com(QStringLiteral("k%1").arg(i), valores[i]);
  const TTefLinha lida = TTefLinha::Ler(linha.Texto());
  EXPECT_EQ(lida.Palavra(), "EVENT");
  // The empty value still counts as a field, so all eight come back.
  ASSERT_EQ(lida.Campos().size(), static_cast<qsizetype>(std::size(valores)));
  for (int i = 0; i < static_cast<int>(std::size(valores)); ++i)
    EXPECT_EQ(lida.Campo(QStringLiteral("k%1").arg(i)), valores[i]) << i;
  // A bare value is written as it is and a value with a blank goes in quotes. Fields keep the
  // order in which they were added.
  EXPECT_EQ(TTefLinha("CRT").Com("amount", "12.50").Com("53", "REDE X").Texto(), "CRT amount=12.50 53=\"REDE X\"");
}

// Each parse error names the part at fault. The cases are a field without '=', an empty or bad
// key, a repeated key, an open quote, an unknown escape, and text right after a closing quote.
TEST(TefLinha, BadFields_AreNamed) {
  const struct {
    const char* texto;
    const char* erro;
  } casos[] = {
      {"menu title", "campo sem \"=\": \"title\""},
      {"menu =x", "chave inválida: \"\""},
      {"menu t!tle=x", "chave inválida: \"t!tle\""},
      {"menu a=1 a=2", "campo repetido: \"a\""},
      {"menu a=\"open", "aspas não fechadas"},
      {"menu a=\"x\\q\"", "escape desconhecido \"\\q\""},
      {"menu a=\"x\"y", "texto colado às aspas no campo \"a\""},
  };
  // Falha returns the raised message.
  for (const auto& c : casos) EXPECT_EQ(Falha([&] { TTefLinha::Ler(c.texto); }), c.erro) << c.texto;
}

// Each bad line is reported with the script's name, its line number and what is wrong with it.
TEST(TefRoteiro, BadLines_AreReportedWithTheirNumber) {
  const struct {
    const char* texto;
    const char* erro;
  } casos[] = {
      {"[crt]\nbogus x=1\napprove", "linha 2: passo desconhecido \"bogus\""},
      {"# first\nmessage text=x\n[crt]\napprove", "linha 2: passo \"message\" fora de uma seção"},
      {"[sale]\napprove", "linha 1: seção desconhecida [sale]; use [start], [crt] ou [adm]"},
      {"[crt\napprove", "linha 1: seção sem \"]\": \"[crt\""},
      {"[crt]\nmenu title=X\napprove", "linha 2: \"menu\" pede o campo \"options\""},
      {"[crt]\nmessage txt=a\napprove", "linha 2: campo desconhecido \"txt\" em \"message\""},
      {"[crt]\nmessage ms=soon\napprove", "linha 2: \"soon\" não é um número válido para \"ms\" (mínimo -1)"},
      {"[crt]\nwait seconds=-2\napprove", "linha 2: \"-2\" não é um número válido para \"seconds\" (de 0 a 86400)"},
      {"[crt]\nwait\napprove", "linha 2: \"wait\" pede o campo \"seconds\""},
      {"[crt]\nwait seconds=600000000\napprove",
       "linha 2: \"600000000\" não é um número válido para \"seconds\" (de 0 a 86400)"},
      {"[crt]\napprove refuse-confirm=-1", "linha 2: \"-1\" não é um número válido para \"refuse-confirm\" (mínimo 0)"},
      {"[crt]\napprove refuse-undo=x", "linha 2: \"x\" não é um número válido para \"refuse-undo\" (mínimo 0)"},
      {"[crt]\nmessage to=everyone\napprove",
       "linha 2: \"everyone\" não vale para \"to\"; use um de: operator, client, all"},
      {"[crt]\npinpad op=fingerprint\napprove",
       "linha 2: \"fingerprint\" não vale para \"op\"; use um de: card, pin, remove-card, confirm"},
      {"[crt]\nvoucher text=x\napprove", "linha 2: \"voucher\" pede o campo \"copy\""},
      {"[crt]\nfield title=X type=date\napprove",
       "linha 2: \"date\" não vale para \"type\"; use um de: display, numeric, alpha, alphanumeric, free"},
      {"[crt]\nfield title=X min=5 max=2\napprove", "linha 2: min 5 maior que max 2"},
      {"[crt]\nfield title=X hidden=yes\napprove", "linha 2: \"yes\" não é 0 nem 1 em \"hidden\""},
      {"[crt]\nerror\n", "linha 2: \"error\" pede o campo \"text\""},
      {"[start]\npending nsu=1 amount=lots", "linha 2: \"lots\" não é um valor válido para \"amount\""},
      {"[start]\npending nsu=1 amount=-1", "linha 2: \"-1\" não é um valor válido para \"amount\""},
      {"[start]\npending amount=1", "linha 2: \"pending\" pede o campo \"nsu\""},
      {"[crt]\npending nsu=1 amount=1\napprove", "linha 2: passo \"pending\" não cabe na seção [crt]"},
      {"[start]\napprove", "linha 2: passo \"approve\" não cabe na seção [start]"},
      {"[crt]\napprove\nmessage text=late", "linha 3: passo \"message\" depois do fim da transação"},
      {"[crt]\ndecline\ndecline", "linha 3: passo \"decline\" depois do fim da transação"},
      {"[crt]\napprove\n\n[adm]\nmessage text=x\n", "linha 4: a seção [adm] não termina com approve, decline ou error"},
      {"[crt]\n", "linha 1: a seção [crt] não termina com approve, decline ou error"},
      {"[crt]\nmessage text=\"open\napprove", "linha 2: aspas não fechadas"},
  };
  // Every message starts with the script's name as given, here s.txt.
  for (const auto& c : casos)
    EXPECT_EQ(Falha([&] { TTefRoteiro::Interpretar(c.texto, "s.txt"); }),
              QStringLiteral("Roteiro do TEF simulado \"s.txt\", ") + c.erro)
        << c.texto;
}

// Leading blanks and comment lines are skipped, and section and step names are read in any case.
// Amounts take a comma and quoted text takes \r. Fields a step leaves out get their defaults.
TEST(TefRoteiro, StepsAndDefaults_AreRead) {
  const TTefRoteiro roteiro = TTefRoteiro::Interpretar(
      "  # comment\n"
      "[START]\n"
      "Pending nsu=9 amount=8,50\n"
      "[crt]\n"
      "message text=\"A\\rB\"\n"
      "field title=CPF\n"
      "menu options=\"\"\n"
      "decline\n",
      "s.txt");
  ASSERT_EQ(roteiro.Secoes(TTefSecaoTipo::Inicio).size(), 1);
  // A copy: the list Secoes() returns is gone at the end of the statement.
  const auto pendente = std::get<TefPasso::Pendente>(roteiro.Secoes(TTefSecaoTipo::Inicio)[0].passos[0]);
  // 8,50 reads as 850 cents.
  EXPECT_EQ(pendente.valor, TMoney::FromCents(850));

  const TTefSecao crt = roteiro.Secoes(TTefSecaoTipo::CRT).value(0);
  ASSERT_EQ(crt.passos.size(), 4);
  // A reference is enough here, because crt is a local copy that lives to the end of the test.
  const auto& mensagem = std::get<TefPasso::Mensagem>(crt.passos[0]);
  EXPECT_EQ(mensagem.texto, "A\rB");
  // By default a message goes to all terminals with ms -1. A field is free text with minimum and
  // maximum 0 and is shown as typed. A decline without text says TRANSACAO NEGADA.
  EXPECT_EQ(mensagem.terminal, TTefTerminal::tmTodas);
  EXPECT_EQ(mensagem.ms, -1);
  const auto& campo = std::get<TefPasso::Campo>(crt.passos[1]).definicao;
  EXPECT_EQ(campo.TipoDeDados, TefTipoDado::tdLivre);
  EXPECT_EQ(campo.TamanhoMinimo, 0);
  EXPECT_EQ(campo.TamanhoMaximo, 0);
  EXPECT_FALSE(campo.OcultarDadosDigitados);
  // options="" meets the required field and gives an empty list.
  EXPECT_TRUE(std::get<TefPasso::Menu>(crt.passos[2]).opcoes.isEmpty()) << "a menu without options";
  EXPECT_EQ(std::get<TefPasso::Negar>(crt.passos[3]).texto, "TRANSACAO NEGADA");
  // A script without [adm] gives an empty list, not an error.
  EXPECT_TRUE(roteiro.Secoes(TTefSecaoTipo::ADM).isEmpty());
}

// Every sample script in the folder must parse; Falha returns an empty string when nothing is
// raised.
TEST(TefRoteiro, SampleScripts_AreValid) {
  const QDir pasta(Amostra(""));
  const QStringList amostras = pasta.entryList({"*.txt"}, QDir::Files);
  // Keeps the loop from passing when there are no samples.
  ASSERT_FALSE(amostras.isEmpty());
  for (const QString& amostra : amostras)
    EXPECT_EQ(Falha([&] { TTefRoteiro::Ler(pasta.filePath(amostra)); }), "") << amostra.toStdString();
}

TEST(TefDiario, BadJournalFile_NamesTheLine) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath("log.txt");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("INIT gp=PAYGOWEB\nCRT amount=\"1\n");
  f.close();
  EXPECT_EQ(Falha([&] { TTefDiario::LerArquivo(arquivo); }),
            "Diário do TEF \"" + arquivo + "\", linha 2: aspas não fechadas");
  EXPECT_TRUE(Falha([&] { TTefDiario::LerArquivo(dir.filePath("none.txt")); }).startsWith("Diário do TEF \""));
}

}  // namespace
