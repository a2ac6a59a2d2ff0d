// A decision on a card transaction outlives the program: an approval is recorded as to be undone at
// once, the decision replaces that record before it is sent, and the record is removed once the
// network acknowledged it; at the next start, a transaction the network reports pending gets the
// decision recorded for it, and only one with no record at all follows the setting.
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>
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

/// The decision recorded for transaction 000001 of kValor, as its file holds it.
QString Gravada(const char* decisao) {
  return kArquivo + ": DECISION nsu=000001 decision=" + decisao + " amount=12.50 acquirer=REDE";
}

/// A disk that takes no more bytes while it lives: files can still be created, read and removed, but
/// nothing can be written into them.
class DiscoCheio {
 public:
  DiscoCheio() {
    getrlimit(RLIMIT_FSIZE, &antes_);
    sinalAntes_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    rlimit cheio = antes_;
    cheio.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &cheio);
  }
  ~DiscoCheio() {
    setrlimit(RLIMIT_FSIZE, &antes_);
    std::signal(SIGXFSZ, sinalAntes_);
  }
  DiscoCheio(const DiscoCheio&) = delete;
  DiscoCheio& operator=(const DiscoCheio&) = delete;

 private:
  rlimit antes_{};
  void (*sinalAntes_)(int) = SIG_DFL;
};

class TefDecisaoGravada : public TefTest {
 protected:
  /// Starts on a network that approves a payment of kValor and refuses its first confirmation and its
  /// first undoing, and has it approved; with `imprimir`, its voucher printed too.
  void Aprovar(bool imprimir) {
    tef.PayGoWeb.ParametrosAdicionais[PWINFO_AUTHSYST] = "REDE";
    Iniciar(
        "[crt]\n"
        "voucher copy=client text=\"NSU {NSU}\"\n"
        "approve refuse-confirm=1 refuse-undo=1\n");
    ASSERT_TRUE(tef.CRT(kValor, "01"));
    if (imprimir) tef.ImprimirTransacoesPendentes();
  }

  /// A payment of kValor approved and printed; the point of sale decides `confirmar` and the network
  /// does not acknowledge it.
  void DecidirSemReconhecimento(bool confirmar) {
    Aprovar(true);
    EXPECT_FALSE(Falha([&] { tef.ConfirmarTransacoesPendentes(confirmar); }).isEmpty());
  }

  /// The component the program makes when it starts again, on a network that reports transaction
  /// 000001 of `valor` pending, with the setting for pending transactions `confirmarPendentes`. The
  /// point of sale's evaluations of pending transactions go to `avaliadas`.
  std::unique_ptr<TTef> Reiniciar(bool confirmarPendentes, const QString& valor = "12.50") {
    auto novo = NovoComponente();
    novo->PayGoWeb.ConfirmarTransacoesPendentes = confirmarPendentes;
    novo->PayGoWeb.OnAvaliarTransacaoPendente = [this](TTefStatusPendente&, const QString& mensagem,
                                                       const TTefResposta&) { avaliadas << mensagem; };
    novo->PayGoWeb.RoteiroSimulado =
        Escrever("reinicio.txt", "[start]\npending nsu=000001 amount=" + valor + " acquirer=REDE\n[crt]\napprove\n");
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

// Where the program stopped: after the approval, after its voucher was printed, or after the point
// of sale's decision was sent and not acknowledged.
enum class Parada { Aprovada, Impressa, Confirmada, Desfeita };

struct Reinicio {
  const char* nome;
  Parada parada;
  bool confirmarPendentes;  // the setting at the next start
  friend void PrintTo(const Reinicio& r, std::ostream* os) { *os << r.nome; }
};

class TefDecisaoAposReinicio : public TefDecisaoGravada, public testing::WithParamInterface<Reinicio> {};

// The program stops before the network acknowledged a decision, or before the point of sale took one;
// at the next start the network reports the transaction pending: what was recorded is sent, whatever
// the setting, and its file goes. An approval never decided is undone.
TEST_P(TefDecisaoAposReinicio, ThePendingTransactionGetsTheRecordedDecision_NotTheSetting) {
  const Reinicio& c = GetParam();
  if (c.parada == Parada::Confirmada || c.parada == Parada::Desfeita)
    DecidirSemReconhecimento(c.parada == Parada::Confirmada);
  else
    Aprovar(c.parada == Parada::Impressa);
  const bool confirmar = c.parada == Parada::Confirmada;
  const char* decisao = confirmar ? "confirm" : "undo";
  ASSERT_EQ(Gravadas(), QStringList{Gravada(decisao)});

  const auto novo = Reiniciar(c.confirmarPendentes);
  EXPECT_EQ(Resolucoes(*novo, "000001"),
            (QStringList{QStringLiteral("PENDING nsu=000001 amount=12.50 acquirer=REDE decision=") + decisao,
                         QString(confirmar ? "CONFIRM" : "UNDO") + " nsu=000001 reason=recorded"}));
  EXPECT_TRUE(avaliadas.isEmpty()) << "a recorded transaction is not put up for evaluation";
  EXPECT_TRUE(Gravadas().isEmpty());
  EXPECT_TRUE(novo->Inicializado());
}

INSTANTIATE_TEST_SUITE_P(Casos, TefDecisaoAposReinicio,
                         testing::Values(Reinicio{"Approved_SettingConfirm", Parada::Aprovada, true},
                                         Reinicio{"VoucherPrinted_SettingConfirm", Parada::Impressa, true},
                                         Reinicio{"UndoRefused_SettingConfirm", Parada::Desfeita, true},
                                         Reinicio{"ConfirmRefused_SettingUndo", Parada::Confirmada, false},
                                         Reinicio{"UndoRefused_SettingUndo", Parada::Desfeita, false},
                                         Reinicio{"ConfirmRefused_SettingConfirm", Parada::Confirmada, true}),
                         [](const testing::TestParamInfo<Reinicio>& info) { return info.param.nome; });

// The program stops while an administrative report prints (control never comes back to the
// component): the approved administrative transaction was recorded as to be undone, and the next
// start undoes it as the component does with a report it could not print.
TEST_F(TefDecisaoGravada, AdministrativeTransaction_StopWhileItsReportPrints_IsUndoneAtTheNextStart) {
  struct Parou {};
  Iniciar("adm-report.txt");
  QStringList aoImprimir;
  tef.OnComandaECFImprimeVia = [&](TTefTipoRelatorio, int, const QStringList&, int&) {
    aoImprimir = Gravadas();
    throw Parou{};
  };
  EXPECT_THROW(tef.ADM(), Parou);
  EXPECT_EQ(aoImprimir, QStringList{kArquivo + ": DECISION nsu=000001 decision=undo amount=0.00 acquirer=\"\""});

  const auto novo = Reiniciar(true, "0");
  EXPECT_EQ(Resolucoes(*novo, "000001").mid(1), QStringList{"UNDO nsu=000001 reason=recorded"});
  EXPECT_TRUE(avaliadas.isEmpty());
  EXPECT_TRUE(Gravadas().isEmpty());
}

// The approval cannot be recorded: a stop would leave it to the setting, so it is not kept; it is
// undone at once and the payment fails.
TEST_F(TefDecisaoGravada, ApprovalThatCannotBeRecorded_IsUndoneAtOnce) {
  Iniciar("approve-debit.txt");
  QString falha;
  {
    const DiscoCheio disco;
    falha = Falha([&] { tef.CRT(kValor, "01"); });
  }
  EXPECT_TRUE(falha.startsWith("Transação NSU 000001 desfeita: não foi possível gravar a sua decisão"))
      << falha.toStdString();
  const QStringList resolucoes = Resolucoes(tef, "000001");
  ASSERT_FALSE(resolucoes.isEmpty());
  EXPECT_EQ(resolucoes.last(), "UNDO nsu=000001 reason=record");
  EXPECT_FALSE(tef.PayGoWeb.Diario.Linhas("RECORD-ERROR").isEmpty());
  EXPECT_TRUE(tef.RespostasPendentes().Itens.isEmpty());
  EXPECT_TRUE(Gravadas().isEmpty());
}

// The confirmation cannot be recorded and the network does not acknowledge it: the undo recorded at
// approval does not stay to undo, at the next start, a sale the point of sale closed; with no record
// the setting decides.
TEST_F(TefDecisaoGravada, ConfirmationThatCannotBeRecorded_TakesTheRecordedUndoAway) {
  Aprovar(true);
  ASSERT_EQ(Gravadas(), QStringList{Gravada("undo")});
  {
    const DiscoCheio disco;
    EXPECT_EQ(Falha([&] { tef.ConfirmarTransacoesPendentes(true); }),
              "A rede recusou a confirmação da transação NSU 000001.");
  }
  EXPECT_TRUE(Gravadas().isEmpty());

  const auto novo = Reiniciar(true);
  EXPECT_EQ(Resolucoes(*novo, "000001").mid(1), QStringList{"CONFIRM nsu=000001 reason=pending"});
}

TEST_F(TefDecisaoGravada, UndoRefused_IsUndoneAgainBeforeTheNextPayment_AndLeavesNoFileOfItsOwn) {
  Iniciar("undo-refused-once.txt");
  ASSERT_TRUE(tef.CRT(kValor, "01"));
  EXPECT_EQ(Falha([&] { tef.ConfirmarTransacoesPendentes(false); }),
            "A rede recusou o desfazimento da transação NSU 000001.");
  EXPECT_EQ(Gravadas().size(), 1);
  ASSERT_TRUE(tef.CRT(TMoney::FromCents(300), "01"));
  EXPECT_EQ(Resolucoes(tef, "000001").mid(1), QStringList{"UNDO nsu=000001 reason=retry"});
  EXPECT_EQ(Gravadas(),
            QStringList{"DecisaoTEF-000002.txt: DECISION nsu=000002 decision=undo amount=3.00 acquirer=\"\""})
      << "only the new approval, recorded as to be undone";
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
