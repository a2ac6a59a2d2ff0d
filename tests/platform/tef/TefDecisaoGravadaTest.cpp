// A decision on a card transaction outlives the program: it is recorded in the component's folder
// before it is sent and removed once the network acknowledged it; at the next start, a transaction the
// network reports pending gets the decision recorded for it, and only one without follows the setting.
#include <QDir>
#include <QFileInfo>
#include <optional>

#include "tests/platform/tef/TefFixture.h"

namespace {

using namespace tef_fixture;

const TMoney kValor = TMoney::FromCents(1250);
const QString kArquivo = QStringLiteral("DecisaoTEF-000001.txt");

/// The journal lines that resolve transaction `nsu` or concern its recorded decision, as written.
QStringList Resolucoes(const TTef& tef, const QString& nsu) {
  QStringList linhas;
  for (const TTefLinha& l : tef.PayGoWeb.Diario.Linhas())
    if (QStringList{"PENDING", "CONFIRM", "UNDO", "UNACKNOWLEDGED", "RECORD-ERROR", "RECORD-STALE"}.contains(
            l.Palavra()) &&
        l.Campo("nsu") == nsu)
      linhas << l.Texto();
  return linhas;
}

class TefDecisaoGravada : public TefTest {
 protected:
  /// A payment of kValor approved and printed, whose first confirmation and first undoing the network
  /// refuses; the point of sale decides `confirmar` and the network does not acknowledge it.
  void DecidirSemReconhecimento(bool confirmar) {
    tef.PayGoWeb.ParametrosAdicionais[PWINFO_AUTHSYST] = "REDE";
    Iniciar(
        "[crt]\n"
        "voucher copy=client text=\"NSU {NSU}\"\n"
        "approve refuse-confirm=1 refuse-undo=1\n");
    ASSERT_TRUE(tef.CRT(kValor, "01"));
    tef.ImprimirTransacoesPendentes();
    EXPECT_FALSE(Falha([&] { tef.ConfirmarTransacoesPendentes(confirmar); }).isEmpty());
  }

  /// The component the program makes when it starts again, on a network that reports transaction
  /// 000001 of kValor pending, with the setting for pending transactions `confirmarPendentes`. The
  /// point of sale's evaluations of pending transactions go to `avaliadas`.
  std::unique_ptr<TTef> Reiniciar(bool confirmarPendentes) {
    auto novo = NovoComponente();
    novo->PayGoWeb.ConfirmarTransacoesPendentes = confirmarPendentes;
    novo->PayGoWeb.OnAvaliarTransacaoPendente = [this](TTefStatusPendente&, const QString& mensagem,
                                                       const TTefResposta&) { avaliadas << mensagem; };
    novo->PayGoWeb.RoteiroSimulado =
        Escrever("reinicio.txt", "[start]\npending nsu=000001 amount=12.50 acquirer=REDE\n[crt]\napprove\n");
    EXPECT_EQ(Falha([&] { novo->Inicializar(); }), "");
    return novo;
  }

  QStringList avaliadas;
};

TEST_F(TefDecisaoGravada, UnacknowledgedDecision_IsRecordedWithTheTransaction) {
  DecidirSemReconhecimento(false);
  EXPECT_EQ(
      Resolucoes(tef, "000001"),
      QStringList{
          "UNACKNOWLEDGED nsu=000001 decision=undo text=\"A rede recusou o desfazimento da transação NSU 000001.\""});
  EXPECT_EQ(Gravadas(), QStringList{kArquivo + ": DECISION nsu=000001 decision=undo amount=12.50 acquirer=REDE"});
}

struct Reinicio {
  const char* nome;
  bool confirmar;           // the decision the network did not acknowledge before the stop
  bool confirmarPendentes;  // the setting at the next start
  friend void PrintTo(const Reinicio& r, std::ostream* os) { *os << r.nome; }
};

class TefDecisaoAposReinicio : public TefDecisaoGravada, public testing::WithParamInterface<Reinicio> {};

// The kiosk stops before the network acknowledged its decision; at the next start the network reports
// the transaction pending: the recorded decision is sent, whatever the setting, and its file goes.
TEST_P(TefDecisaoAposReinicio, ThePendingTransactionGetsTheRecordedDecision_NotTheSetting) {
  const Reinicio& c = GetParam();
  DecidirSemReconhecimento(c.confirmar);
  ASSERT_EQ(Gravadas().size(), 1);

  const auto novo = Reiniciar(c.confirmarPendentes);
  const QString decisao = c.confirmar ? "confirm" : "undo";
  EXPECT_EQ(Resolucoes(*novo, "000001"),
            (QStringList{"PENDING nsu=000001 amount=12.50 acquirer=REDE decision=" + decisao,
                         QString(c.confirmar ? "CONFIRM" : "UNDO") + " nsu=000001 reason=recorded"}));
  EXPECT_TRUE(avaliadas.isEmpty()) << "a decision taken is not put up for evaluation";
  EXPECT_TRUE(Gravadas().isEmpty());
  EXPECT_TRUE(novo->Inicializado());
}

INSTANTIATE_TEST_SUITE_P(Casos, TefDecisaoAposReinicio,
                         testing::Values(Reinicio{"UndoRefused_SettingConfirm", false, true},
                                         Reinicio{"ConfirmRefused_SettingUndo", true, false},
                                         Reinicio{"UndoRefused_SettingUndo", false, false},
                                         Reinicio{"ConfirmRefused_SettingConfirm", true, true}),
                         [](const testing::TestParamInfo<Reinicio>& info) { return info.param.nome; });

TEST_F(TefDecisaoGravada, UndoRefused_IsUndoneAgainBeforeTheNextPayment_AndLeavesNoFile) {
  Iniciar("undo-refused-once.txt");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  EXPECT_EQ(Falha([&] { tef.ConfirmarTransacoesPendentes(false); }),
            "A rede recusou o desfazimento da transação NSU 000001.");
  EXPECT_EQ(Gravadas().size(), 1);
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(300), "01"));
  EXPECT_EQ(Resolucoes(tef, "000001").mid(1), QStringList{"UNDO nsu=000001 reason=retry"});
  EXPECT_TRUE(Gravadas().isEmpty());
}

// Every decision the network acknowledged at once leaves nothing behind.
TEST_F(TefDecisaoGravada, AcknowledgedDecisions_LeaveNoFile) {
  Iniciar("approve-debit.txt");
  for (const bool confirmar : {true, false}) {
    ASSERT_TRUE(tef.CRT(kValor, "01"));
    tef.ImprimirTransacoesPendentes();
    tef.ConfirmarTransacoesPendentes(confirmar);
    EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
    EXPECT_TRUE(Gravadas().isEmpty()) << confirmar;
  }
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("CONFIRM").size(), 1);
  EXPECT_EQ(tef.PayGoWeb.Diario.Linhas("UNDO").size(), 1);
  EXPECT_TRUE(tef.PayGoWeb.Diario.Linhas("RECORD-ERROR").isEmpty());
}

// What may lie in the component's folder for transaction 000777, which the network reports pending at
// start (15,00), the setting being to confirm it.
struct Arquivo {
  const char* nome;
  const char* arquivo;              // its file's name in PathBackup
  std::optional<QByteArray> texto;  // nothing: a folder stands where the file should be
  const char* resolucao;            // the line that resolves 000777
  const char* aviso;                // the journal's word about the file, if any
  bool resta;                       // the file is still there after the start
  friend void PrintTo(const Arquivo& a, std::ostream* os) { *os << a.nome; }
};

class TefDecisaoNoArquivo : public TefDecisaoGravada, public testing::WithParamInterface<Arquivo> {};

TEST_P(TefDecisaoNoArquivo, OnlyAWholeDecisionOfThatTransactionOverridesTheSetting_NothingStopsTheStart) {
  const Arquivo& c = GetParam();
  const QString caminho = QDir(tef.PathBackup).filePath(c.arquivo);
  ASSERT_TRUE(QDir().mkpath(tef.PathBackup));
  if (c.texto) {
    QFile file(caminho);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*c.texto);
  } else {
    ASSERT_TRUE(QDir().mkpath(caminho));
  }
  tef.PayGoWeb.ConfirmarTransacoesPendentes = true;

  EXPECT_EQ(Falha([&] { Iniciar("pending-at-start.txt"); }), "");
  EXPECT_TRUE(tef.Inicializado());
  QStringList resolucoes;
  for (const QString& linha : Resolucoes(tef, "000777"))
    if (linha.startsWith("CONFIRM ") || linha.startsWith("UNDO ")) resolucoes << linha;
  EXPECT_EQ(resolucoes, QStringList{c.resolucao});
  const auto avisos = tef.PayGoWeb.Diario.Linhas(c.aviso);
  if (*c.aviso) {
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_EQ(avisos[0].Campo("file"), caminho);
  }
  if (QString(c.aviso) != "RECORD-ERROR") {
    EXPECT_TRUE(tef.PayGoWeb.Diario.Linhas("RECORD-ERROR").isEmpty());
  }
  EXPECT_EQ(QFileInfo::exists(caminho), c.resta);
  EXPECT_TRUE(Gravadas().isEmpty() || c.resta) << Gravadas().join(" | ").toStdString();
}

const char* const kConfirmada = "CONFIRM nsu=000777 reason=pending";
const char* const kDecisao777 = "DecisaoTEF-000777.txt";

INSTANTIATE_TEST_SUITE_P(
    Casos, TefDecisaoNoArquivo,
    testing::Values(
        // Recorded, then the program stopped before it was sent.
        Arquivo{"UndoRecorded", kDecisao777, "DECISION nsu=000777 decision=undo amount=15.00 acquirer=REDE\n",
                "UNDO nsu=000777 reason=recorded", "", false},
        Arquivo{"UndoRecordedWithoutAcquirer", kDecisao777, "DECISION nsu=000777 decision=undo amount=15.00",
                "UNDO nsu=000777 reason=recorded", "", false},
        Arquivo{"Empty", kDecisao777, "", kConfirmada, "RECORD-ERROR", false},
        Arquivo{"Garbage", kDecisao777, QByteArray("\x00\xff\xfe\x01garbage", 11), kConfirmada, "RECORD-ERROR", false},
        Arquivo{"CutShort", kDecisao777, "DECISION nsu=000777 decision=un", kConfirmada, "RECORD-ERROR", false},
        Arquivo{"TwoLines", kDecisao777,
                "DECISION nsu=000777 decision=undo amount=15.00\nDECISION nsu=000777 decision=undo amount=15.00\n",
                kConfirmada, "RECORD-ERROR", false},
        Arquivo{"AnotherWord", kDecisao777, "UNDO nsu=000777 decision=undo amount=15.00", kConfirmada, "RECORD-ERROR",
                false},
        Arquivo{"NoAmount", kDecisao777, "DECISION nsu=000777 decision=undo", kConfirmada, "RECORD-ERROR", false},
        Arquivo{"TooLong", kDecisao777, "DECISION nsu=000777 decision=undo amount=15.00 x=" + QByteArray(5000, 'x'),
                kConfirmada, "RECORD-ERROR", false},
        Arquivo{"AnotherTransactionsDecisionInside", kDecisao777, "DECISION nsu=000778 decision=undo amount=15.00",
                kConfirmada, "RECORD-ERROR", false},
        Arquivo{"AFolderInItsPlace", kDecisao777, std::nullopt, kConfirmada, "RECORD-ERROR", true},
        // The same NSU, another amount: another transaction's decision, left when its file could not go.
        Arquivo{"AnotherAmount", kDecisao777, "DECISION nsu=000777 decision=undo amount=9.00", kConfirmada,
                "RECORD-STALE", false},
        Arquivo{"ATransactionNotPending", "DecisaoTEF-000555.txt", "DECISION nsu=000555 decision=undo amount=15.00",
                kConfirmada, "RECORD-STALE", false}),
    [](const testing::TestParamInfo<Arquivo>& info) { return std::string(info.param.nome); });

}  // namespace
