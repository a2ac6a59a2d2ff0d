/*
 * Checks the money accounting of the cash-flow base through a subclass whose device hooks only
 * record their names and can be made to throw. Each test feeds TCashFlowValor reports to
 * RegistrarValor between IniciarRecebimento and PararRecebimento or CancelarRecebimento. It then
 * checks the coin, note and escrow totals, when OnPagamentoConcluido fires, which device commands
 * go out and in what order, the coins paid out through PagarMoedas, and the occurrences raised for
 * money that arrives outside its session. TClock runs at scale 0.01 so the stacking time limit
 * passes in short real sleeps.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kiosk/cashflow/NV31DeviceCashFlowBase.h"
#include "platform/Exception.h"

namespace {
using namespace std::chrono_literals;
using namespace cashflow_dispositivo;
using namespace cashflow_destino;
using namespace cashflow_tipo;

// Parses a decimal text into exact TMoney, so no case goes through floating point.
TMoney R(const char* valor) { return TMoney::Parse(valor); }

// Each helper builds one report: a coin into the tubes, a note held in escrow, a note sent to the
// cash box, or a note handed back.
TCashFlowValor Moeda(const char* valor) { return {kMoedeiro, 0, kTubos, kMoeda, R(valor)}; }
TCashFlowValor Escrow(const char* valor) { return {kNoteiro, 1, kNenhum, kNotaEmEscrow, R(valor)}; }
TCashFlowValor Empilhada(const char* valor) { return {kNoteiro, 1, kCaixa, kNotaEmpilhada, R(valor)}; }
TCashFlowValor Devolvida(const char* valor) { return {kNoteiro, 1, kNenhum, kNotaDevolvida, R(valor)}; }

/// The money side alone, with a device that only records what it is asked to do, and fails the
/// commands it is told to.
class DispositivoGravado : public TNV31DeviceCashFlowBase {
 public:
  using TNV31DeviceCashFlowBase::RecolherAvulsa;
  using TNV31DeviceCashFlowBase::VerificarNotaRecolhida;

  // Names of the hooks called, in order; payouts appear as "PagarMoedas n", so cases can compare
  // whole command sequences.
  QStringList chamadas;
  /// Hooks that raise, as a device whose command cannot be written.
  QStringList falhar;
  /// A payout writes at most this many coins, then raises.
  std::int64_t moedasAteFalhar = -1;
  /// The value hook raises.
  bool valorFalha = false;
  // Each failure the base reports, as "type: text"; tests count them and look for the exception's
  // text in them.
  QStringList falhas;
  /// Whether the session was open when each hook ran.
  QList<bool> ativoNaChamada;
  /// Runs in each payout before the coins are written (a payout that takes its time).
  std::function<void()> aoPagar;
  /// Runs in the value hook: what the GUI thread does while a value is handed over to it.
  std::function<void()> aoRegistrar;

 protected:
  void HabilitarMoedeiro() override { Chamada("HabilitarMoedeiro"); }
  void DesabilitarMoedeiro() override { Chamada("DesabilitarMoedeiro"); }
  void HabilitarNoteiro() override { Chamada("HabilitarNoteiro"); }
  void DesabilitarNoteiro() override { Chamada("DesabilitarNoteiro"); }
  void RecolherNota() override { Chamada("RecolherNota"); }
  void RetornarNota() override { Chamada("RetornarNota"); }
  // Adds to pagas what was written before raising, so the base can count a partial payout: with
  // moedasAteFalhar 4 and n 10, pagas grows by 4 and the call raises.
  void PagarMoedas(std::int64_t n, std::int64_t& pagas) override {
    chamadas << QString("PagarMoedas %1").arg(n);
    if (aoPagar) aoPagar();
    if (moedasAteFalhar >= 0 && n > moedasAteFalhar) {
      pagas += moedasAteFalhar;
      throw Exception("porta fechada");
    }
    pagas += n;
  }
  // The test's hook runs first so it can change the session in the middle of the handover, and
  // only then may the call raise.
  void ValorRegistrado(const TCashFlowValor&) override {
    if (aoRegistrar) aoRegistrar();
    if (valorFalha) throw Exception("tela indisponível");
  }
  void RegistrarFalha(const QString& tipo, const QString& texto) override { falhas << tipo + ": " + texto; }

 private:
  // Ativo() is recorded before the hook may raise, so a test sees the session's state at each
  // command even when that command fails.
  void Chamada(const QString& nome) {
    chamadas << nome;
    ativoNaChamada << Ativo();
    if (falhar.contains(nome)) throw Exception(nome + " não enviado");
  }
};

/// A fresh device for one case of a table, with the occurrences and payment completions it raised.
struct DispositivoDoCaso : DispositivoGravado {
  // Each table case gets a fresh device with its own counters, so an escrowed note or a given-up
  // stacking left by one case cannot leak into the next.
  DispositivoDoCaso() {
    OnOcorrencia = [this](const TCashFlowOcorrencia& o) { ocorrencias.push_back(o); };
    OnPagamentoConcluido = [this] { ++concluidos; };
  }

  std::vector<TCashFlowOcorrencia> ocorrencias;
  int concluidos = 0;
};

class CashFlowBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    // The 0.01 scale shortens the base's time limits, so the sleeps on kPrazoNotaRecolhida stay
    // short in real time.
    TClock::SetScale(0.01);
    d_.OnPagamentoConcluido = [this] {
      ++concluidos_;
      // Snapshot of the commands issued up to completion, used to show the acceptors were switched
      // off first.
      chamadasAoConcluir_ = d_.chamadas;
    };
    d_.OnOcorrencia = [this](const TCashFlowOcorrencia& o) { ocorrencias_.push_back(o); };
  }
  void TearDown() override { TClock::SetScale(escalaAnterior_); }

  // Read when the fixture is built, before SetUp changes the scale, so TearDown puts back the
  // scale the other tests run with.
  const double escalaAnterior_ = TClock::Scale();

  DispositivoGravado d_;
  int concluidos_ = 0;
  QStringList chamadasAoConcluir_;
  std::vector<TCashFlowOcorrencia> ocorrencias_;
};

using Tipo = TCashFlowOcorrencia::Tipo;

TEST_F(CashFlowBaseTest, RegistrarValor_AccountsEscrowStackReturnAndCoins) {
  struct Passo {
    TCashFlowValor valor;
    const char* moedas;
    const char* notas;
    const char* escrow;
  };
  // Every note into escrow is sent to the stacker at once.
  const Passo passos[] = {
      {Moeda("0.25"), "0.25", "0", "0"},
      {Escrow("5"), "0.25", "0", "5"},
      {Empilhada("5"), "0.25", "5", "0"},
      {Escrow("10"), "0.25", "5", "10"},
      {Devolvida("10"), "0.25", "5", "0"},
      // A note stacked or returned with no command waiting for it and nothing in escrow moves no
      // total and never drives the escrow below 0.
      {Empilhada("2"), "0.25", "5", "0"},
      {Devolvida("2"), "0.25", "5", "0"},
      {TCashFlowValor{kNoteiro, 0, kNenhum, 3, R("20")}, "0.25", "5", "0"},
      {Moeda("1"), "1.25", "5", "0"},
  };
  // With AutoRecolherNota every escrowed note gets a stack command, so the Empilhada reports that
  // follow answer it and are counted.
  d_.AutoRecolherNota = true;
  d_.SetValorAPagar(R("100"));
  d_.IniciarRecebimento();
  // Received is coins plus notes and never the escrow: after Escrow 10 the escrow reads 10 and
  // received stays 5.25, and the Devolvida 10 brings the escrow back to 0.
  for (const Passo& p : passos) {
    d_.RegistrarValor(p.valor);
    EXPECT_EQ(d_.ValorMoedas(), R(p.moedas));
    EXPECT_EQ(d_.ValorNotas(), R(p.notas));
    EXPECT_EQ(d_.ValorEscrow(), R(p.escrow));
    EXPECT_EQ(d_.ValorRecebido(), R(p.moedas) + R(p.notas));
  }
  // The amount due of 100 is never reached, so nothing completes.
  EXPECT_EQ(concluidos_, 0);
}

TEST_F(CashFlowBaseTest, Troco_IsWhatWasReceivedAboveTheAmountDue) {
  struct Caso {
    const char* aPagar;
    const char* recebido;
    const char* troco;
  };
  // Change is received minus due, floored at 0: 5.35 - 4.70 = 0.65, while 9.90 against 10 gives 0,
  // not -0.10. Each pass opens a new session, which starts received from 0.
  for (const Caso c : {Caso{"4.70", "5.35", "0.65"}, Caso{"10", "10", "0"}, Caso{"10", "9.90", "0"}}) {
    d_.SetValorAPagar(R(c.aPagar));
    d_.IniciarRecebimento();
    d_.RegistrarValor(Moeda(c.recebido));
    EXPECT_EQ(d_.Troco(), R(c.troco)) << c.aPagar << " " << c.recebido;
  }
}

TEST_F(CashFlowBaseTest, PaymentComplete_OncePerSessionAndOnlyWhileReceiving) {
  d_.SetValorAPagar(R("1"));
  // Reported before any session opens, so it counts towards no completion.
  d_.RegistrarValor(Moeda("5"));
  EXPECT_EQ(concluidos_, 0) << "no session open";

  d_.IniciarRecebimento();
  EXPECT_EQ(d_.ValorRecebido(), TMoney()) << "a new session starts from 0";
  d_.RegistrarValor(Moeda("0.50"));
  EXPECT_EQ(concluidos_, 0);
  d_.RegistrarValor(Moeda("0.50"));
  // Two coins of 0.50 reach the amount due of 1 exactly, and reaching it is enough to complete.
  EXPECT_EQ(concluidos_, 1);
  d_.RegistrarValor(Moeda("0.50"));
  EXPECT_EQ(concluidos_, 1);
  d_.PararRecebimento();
  d_.RegistrarValor(Moeda("0.50"));
  EXPECT_EQ(concluidos_, 1);

  // A new session may complete again: the count is once per session, not once per device.
  d_.IniciarRecebimento();
  d_.RegistrarValor(Moeda("1"));
  EXPECT_EQ(concluidos_, 2);
}

TEST_F(CashFlowBaseTest, PaymentComplete_AmountDueZero_AtTheFirstValueEvenOfZero) {
  d_.SetValorAPagar(TMoney());
  d_.IniciarRecebimento();
  // With an amount due of 0 the first report completes, whatever its value.
  d_.RegistrarValor(Moeda("0"));
  EXPECT_EQ(concluidos_, 1);
}

TEST_F(CashFlowBaseTest, PaymentComplete_ANoteInEscrowIsNotMoneyReceivedYet) {
  d_.SetValorAPagar(R("10"));
  d_.IniciarRecebimento();
  // A note of exactly the amount due does not complete while in escrow; only its Empilhada report
  // moves it into notes and completes.
  d_.RegistrarValor(Escrow("10"));
  EXPECT_EQ(concluidos_, 0);
  d_.RegistrarValor(Empilhada("10"));
  EXPECT_EQ(concluidos_, 1);
  EXPECT_EQ(d_.ValorNotas(), R("10"));
  EXPECT_EQ(d_.ValorEscrow(), TMoney());
}

TEST_F(CashFlowBaseTest, AutoRecolherNota_StacksEveryNoteInEscrowOnlyInAnOpenSession) {
  d_.AutoRecolherNota = true;
  d_.SetValorAPagar(R("50"));
  d_.RegistrarValor(Escrow("5"));
  EXPECT_TRUE(d_.chamadas.isEmpty()) << "no session: the note stays in escrow";
  // The returned note empties the escrow before the session opens, so the session starts with
  // nothing in escrow.
  d_.RegistrarValor(Devolvida("5"));

  d_.IniciarRecebimento();
  d_.RegistrarValor(Escrow("5"));
  EXPECT_EQ(d_.chamadas.count("RecolherNota"), 1) << "stacked although it does not complete the payment";
  d_.RegistrarValor(Moeda("1"));
  EXPECT_EQ(d_.chamadas.count("RecolherNota"), 1) << "one stack command per note";
  d_.RegistrarValor(Empilhada("5"));

  // Lowering the amount due to 0 during the session makes the next report complete it.
  d_.SetValorAPagar(TMoney());
  d_.RegistrarValor(Moeda("1"));  // completes the session
  EXPECT_EQ(concluidos_, 1);
  d_.RegistrarValor(Escrow("20"));
  EXPECT_EQ(d_.chamadas.count("RecolherNota"), 1) << "a completed session takes no more money";
}

TEST_F(CashFlowBaseTest, WithoutAutoRecolherNota_ANoteIsStackedWhenItCompletesThePayment) {
  struct Caso {
    const char* nome;
    std::vector<TCashFlowValor> valores;
    QStringList chamadas;
    int concluidos;
  };
  // Without AutoRecolherNota an escrowed note is stacked only once received money plus that note
  // reaches the amount due: Escrow 5 after a coin of 1 gives 6 < 10 and stays in escrow, but after
  // coins of 1 and 4 the note brings 5 + 5 to 10 and is stacked. Completion still waits for the
  // Empilhada report.
  const Caso casos[] = {
      {"a note of the amount due", {Escrow("10")}, {"RecolherNota"}, 0},
      {"the stacked report completes", {Escrow("10"), Empilhada("10")}, {"RecolherNota"}, 1},
      {"a note above the amount due", {Escrow("20"), Empilhada("20")}, {"RecolherNota"}, 1},
      {"coins, then a note that completes",
       {Moeda("1"), Moeda("1"), Escrow("10"), Empilhada("10")},
       {"RecolherNota"},
       1},
      {"a note short of the amount stays in escrow", {Moeda("1"), Escrow("5")}, {}, 0},
      {"coins then make the note in escrow complete it",
       {Escrow("5"), Moeda("1"), Moeda("4"), Empilhada("5")},
       {"RecolherNota"},
       1},
      {"coins alone complete: the note in escrow is not taken", {Escrow("5"), Moeda("10")}, {}, 1},
      {"a note returned is not stacked",
       {Moeda("1"), Escrow("5"), Devolvida("5"), Escrow("10"), Empilhada("10")},
       {"RecolherNota"},
       1},
  };
  for (const Caso& c : casos) {
    concluidos_ = 0;
    d_.SetValorAPagar(R("10"));
    d_.IniciarRecebimento();
    d_.chamadas.clear();  // a note the last case left in escrow was handed back
    for (const TCashFlowValor& v : c.valores) d_.RegistrarValor(v);
    EXPECT_EQ(d_.chamadas, c.chamadas) << c.nome;
    EXPECT_EQ(concluidos_, c.concluidos) << c.nome;
    d_.chamadas.clear();
  }
}

// The coin of 5 reaches the amount alone, yet completion waits for the outstanding stacking; once
// the note arrives, received is 15 and the change is 15 - 5 = 10.
TEST_F(CashFlowBaseTest, PaymentComplete_WaitsForTheNoteBeingStacked_SoTheChangeCountsIt) {
  d_.AutoRecolherNota = true;
  d_.SetValorAPagar(R("5"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Escrow("10"));
  ASSERT_EQ(d_.chamadas, QStringList{"RecolherNota"});
  d_.RegistrarValor(Moeda("5"));
  EXPECT_EQ(concluidos_, 0) << "the stacked note is on its way";
  d_.RegistrarValor(Empilhada("10"));
  EXPECT_EQ(concluidos_, 1);
  EXPECT_EQ(d_.Troco(), R("10"));
}

// Each of the three failing value hooks is reported through RegistrarFalha, and none stops the
// accounting: completion at the second coin, 3 received in all.
TEST_F(CashFlowBaseTest, PaymentComplete_RaisedOnceEvenWhenTheValueHookFails) {
  d_.valorFalha = true;
  d_.SetValorAPagar(R("2"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Moeda("1"));
  EXPECT_EQ(concluidos_, 0);
  d_.RegistrarValor(Moeda("1"));
  d_.RegistrarValor(Moeda("1"));
  EXPECT_EQ(concluidos_, 1);
  EXPECT_EQ(d_.ValorRecebido(), R("3"));
  ASSERT_EQ(d_.falhas.size(), 3);
  EXPECT_TRUE(d_.falhas[0].contains("tela indisponível")) << d_.falhas[0].toStdString();
}

// ativoNaChamada shows the session already closed when each command goes out; the escrowed note is
// handed back first, then both acceptors are switched off.
TEST_F(CashFlowBaseTest, PararRecebimento_ClosesTheSessionBeforeAnyDeviceCommand_AndHandsTheNoteInEscrowBack) {
  d_.AceitaMoeda = d_.AceitaNota = true;
  d_.SetValorAPagar(R("20"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Escrow("5"));
  d_.chamadas.clear();
  d_.ativoNaChamada.clear();
  d_.PararRecebimento();
  EXPECT_EQ(d_.chamadas, (QStringList{"RetornarNota", "DesabilitarMoedeiro", "DesabilitarNoteiro"}));
  EXPECT_EQ(d_.ativoNaChamada, (QList<bool>{false, false, false}));
}

// The hooks that raise are absorbed, and the session opens and closes as usual. The stack that
// failed left the note in escrow, so the stop still begins with RetornarNota.
TEST_F(CashFlowBaseTest, FailingDeviceCommands_DoNotStopTheSession) {
  d_.AceitaMoeda = d_.AceitaNota = true;
  d_.AutoRecolherNota = true;
  d_.falhar = {"HabilitarMoedeiro", "RecolherNota", "DesabilitarMoedeiro"};
  d_.SetValorAPagar(R("20"));
  d_.IniciarRecebimento();
  EXPECT_TRUE(d_.Ativo());
  d_.RegistrarValor(Escrow("5"));
  d_.RegistrarValor(Moeda("1"));
  EXPECT_EQ(d_.chamadas.count("RecolherNota"), 2) << "a stack that failed is tried again";
  d_.PararRecebimento();
  EXPECT_FALSE(d_.Ativo());
  EXPECT_EQ(d_.chamadas.mid(d_.chamadas.size() - 3),
            (QStringList{"RetornarNota", "DesabilitarMoedeiro", "DesabilitarNoteiro"}));
}

// Only the accepted devices are switched on and off; with neither accepted a session opens and
// closes with no command at all.
TEST_F(CashFlowBaseTest, IniciarEPararRecebimento_SwitchOnlyTheAcceptedDevices) {
  struct Caso {
    bool moeda;
    bool nota;
    QStringList chamadas;
  };
  const Caso casos[] = {
      {true, true, {"HabilitarMoedeiro", "HabilitarNoteiro", "DesabilitarMoedeiro", "DesabilitarNoteiro"}},
      {true, false, {"HabilitarMoedeiro", "DesabilitarMoedeiro"}},
      {false, true, {"HabilitarNoteiro", "DesabilitarNoteiro"}},
      {false, false, {}},
  };
  for (const Caso& c : casos) {
    d_.chamadas.clear();
    d_.AceitaMoeda = c.moeda;
    d_.AceitaNota = c.nota;
    d_.IniciarRecebimento();
    EXPECT_TRUE(d_.Ativo());
    d_.PararRecebimento();
    EXPECT_FALSE(d_.Ativo());
    EXPECT_EQ(d_.chamadas, c.chamadas) << c.moeda << c.nota;
  }
}

TEST_F(CashFlowBaseTest, LiberarValorEmMoedas_CountsWholeCoinsInExactMoney) {
  struct Caso {
    const char* valor;
    const char* menorValor;
    std::int64_t moedas;
  };
  const Caso casos[] = {
      {"0.65", "0.05", 13},                       // 5.35 - 4.70 in floating point gives 12.99... coins
      {"0.30", "0.10", 3},                        // 5.00 - 4.70 in floating point gives 2.99... coins
      {"3.00", "0.50", 6},  {"0.70", "0.25", 2},  // the remainder below one coin is not paid
      {"0.04", "0.05", 0},  {"0", "0.05", 0},    {"-1", "0.05", 0}, {"49.50", "0.10", 495},
  };
  for (const Caso& c : casos) {
    d_.chamadas.clear();
    d_.IniciarRecebimento();
    EXPECT_EQ(d_.LiberarValorEmMoedas(R(c.valor), R(c.menorValor)), c.moedas) << c.valor << " / " << c.menorValor;
    EXPECT_EQ(d_.chamadas, c.moedas > 0 ? QStringList{QString("PagarMoedas %1").arg(c.moedas)} : QStringList{});
    // ValorLiberado is the coins written times the coin value, e.g. 2 x 0.25 = 0.50, not the 0.70
    // asked; opening a session each pass starts it from 0.
    EXPECT_EQ(d_.ValorLiberado(), R(c.menorValor) * c.moedas);
  }
}

// Refused before any write: no hook is called.
TEST_F(CashFlowBaseTest, LiberarValorEmMoedas_CoinValueNotAboveZero_IsRefused) {
  for (const char* menor : {"0", "-0.05"}) {
    EXPECT_THROW(d_.LiberarValorEmMoedas(R("1"), R(menor)), Exception) << menor;
  }
  EXPECT_TRUE(d_.chamadas.isEmpty());
}

// 5 / 0.50 asks for 10 coins; with 4 written before the raise, 4 x 0.50 = 2 is counted as
// liberated, and with 0 written nothing is.
TEST_F(CashFlowBaseTest, LiberarValorEmMoedas_AWriteThatFails_RaisesAndCountsOnlyTheCoinsWritten) {
  struct Caso {
    std::int64_t escritas;
    const char* liberado;
  };
  for (const Caso c : {Caso{0, "0"}, Caso{4, "2"}}) {
    d_.IniciarRecebimento();
    d_.moedasAteFalhar = c.escritas;
    EXPECT_THROW(d_.LiberarValorEmMoedas(R("5"), R("0.50")), Exception) << c.escritas;
    EXPECT_EQ(d_.ValorLiberado(), R(c.liberado)) << c.escritas;
  }
}

// The change of 5 - 4.70 = 0.30 goes out as three coins of 0.10; the payout neither reopens the
// session nor changes received or Troco.
TEST_F(CashFlowBaseTest, LiberarValorEmMoedas_LeavesTheSessionAndItsTotalsAlone) {
  d_.AceitaMoeda = d_.AceitaNota = true;
  d_.SetValorAPagar(R("4.70"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Escrow("5"));
  d_.RegistrarValor(Empilhada("5"));
  d_.PararRecebimento();
  d_.chamadas.clear();
  EXPECT_EQ(d_.LiberarValorEmMoedas(d_.Troco(), R("0.10")), 3);
  EXPECT_EQ(d_.chamadas, QStringList{"PagarMoedas 3"});
  EXPECT_FALSE(d_.Ativo());
  EXPECT_EQ(d_.ValorRecebido(), R("5"));
  EXPECT_EQ(d_.Troco(), R("0.30"));
}

TEST_F(CashFlowBaseTest, CancelarRecebimento_ReturnsTheEscrowedNoteAndPaysBackWhatWasNotPaidOut) {
  struct Caso {
    const char* nome;
    std::function<void(DispositivoGravado&)> sessao;
    QStringList chamadas;
  };
  // Cancel hands back an escrowed note, switches both acceptors off and pays back received minus
  // what was already liberated: 1.50 / 0.50 = 3 coins; after 30 received and a change of 10 paid
  // as 20 coins, the remaining 20 goes back as 40.
  const Caso casos[] = {
      {"coins and a note in escrow",
       [](DispositivoGravado& d) {
         d.RegistrarValor(Moeda("1"));
         d.RegistrarValor(Moeda("0.50"));
         d.RegistrarValor(Escrow("10"));
       },
       {"RetornarNota", "DesabilitarMoedeiro", "DesabilitarNoteiro", "PagarMoedas 3"}},
      {"only a note in escrow",
       [](DispositivoGravado& d) { d.RegistrarValor(Escrow("10")); },
       {"RetornarNota", "DesabilitarMoedeiro", "DesabilitarNoteiro"}},
      {"change already paid out",
       [](DispositivoGravado& d) {
         d.RegistrarValor(Escrow("30"));
         d.RegistrarValor(Empilhada("30"));
         d.PararRecebimento();
         d.LiberarValorEmMoedas(d.Troco(), R("0.50"));
       },
       {"DesabilitarMoedeiro", "DesabilitarNoteiro", "PagarMoedas 40"}},
      {"nothing taken", [](DispositivoGravado&) {}, {"DesabilitarMoedeiro", "DesabilitarNoteiro"}},
  };
  for (const Caso& c : casos) {
    d_.AceitaMoeda = d_.AceitaNota = true;
    d_.SetValorAPagar(R("20"));  // the note in escrow does not complete it
    d_.IniciarRecebimento();
    c.sessao(d_);
    d_.chamadas.clear();
    d_.CancelarRecebimento(R("0.50"));
    EXPECT_EQ(d_.chamadas, c.chamadas) << c.nome;
    EXPECT_FALSE(d_.Ativo()) << c.nome;
  }
}

// After a cancel, late money is paid back instead of counted: a note stacked just before the
// cancel goes back as 20 coins of 0.50, a late coin goes back at once, and a note entering escrow
// after the cancel is handed back and never stacked.
TEST_F(CashFlowBaseTest, AbandonedSession_MoneyReportedAfterTheCancelGoesBackOnce) {
  struct Caso {
    const char* nome;
    bool autoRecolher;
    std::vector<TCashFlowValor> antes;   // reported before the cancel
    std::vector<TCashFlowValor> depois;  // reported after it
    QStringList chamadas;                // from the cancel on
    const char* liberado;
  };
  const Caso casos[] = {
      {"a note stacked just before the cancel, reported after it",
       true,
       {Escrow("10")},
       {Empilhada("10")},
       {"DesabilitarMoedeiro", "DesabilitarNoteiro", "PagarMoedas 20"},
       "10"},
      {"a note in escrow the cancel hands back",
       false,
       {Moeda("1"), Escrow("5")},
       {Devolvida("5")},
       {"RetornarNota", "DesabilitarMoedeiro", "DesabilitarNoteiro", "PagarMoedas 2"},
       "1"},
      {"a coin after the cancel",
       true,
       {Moeda("1")},
       {Moeda("1")},
       {"DesabilitarMoedeiro", "DesabilitarNoteiro", "PagarMoedas 2", "PagarMoedas 2"},
       "2"},
      {"a note into escrow after the cancel",
       true,
       {},
       {Escrow("5"), Devolvida("5")},
       {"DesabilitarMoedeiro", "DesabilitarNoteiro", "RetornarNota"},
       "0"},
  };
  for (const Caso& c : casos) {
    d_.AceitaMoeda = d_.AceitaNota = true;
    d_.AutoRecolherNota = c.autoRecolher;
    d_.SetValorAPagar(R("20"));
    d_.IniciarRecebimento();
    for (const TCashFlowValor& v : c.antes) d_.RegistrarValor(v);
    d_.chamadas.clear();
    d_.CancelarRecebimento(R("0.50"));
    for (const TCashFlowValor& v : c.depois) d_.RegistrarValor(v);
    EXPECT_EQ(d_.chamadas, c.chamadas) << c.nome;
    EXPECT_EQ(d_.ValorLiberado(), R(c.liberado)) << c.nome;
    // ValorRecebido includes the late money, so this shows each coin or note kept went back once.
    EXPECT_EQ(d_.ValorLiberado(), d_.ValorRecebido()) << c.nome << ": all that was kept went back";
    EXPECT_EQ(concluidos_, 0) << c.nome;
  }
}

// The first 0.50 issues no command; reaching the amount switches both acceptors off before
// OnPagamentoConcluido fires, as the snapshot taken in the callback shows.
TEST_F(CashFlowBaseTest, AmountReached_SwitchesTheAcceptorsOffBeforePaymentComplete) {
  d_.AceitaMoeda = d_.AceitaNota = true;
  d_.SetValorAPagar(R("1"));
  d_.IniciarRecebimento();
  d_.chamadas.clear();
  d_.RegistrarValor(Moeda("0.50"));
  EXPECT_TRUE(d_.chamadas.isEmpty());
  d_.RegistrarValor(Moeda("0.50"));
  ASSERT_EQ(concluidos_, 1);
  EXPECT_EQ(chamadasAoConcluir_, (QStringList{"DesabilitarMoedeiro", "DesabilitarNoteiro"}));
}

TEST_F(CashFlowBaseTest, MoneyAfterTheAmountWasReached_GoesIntoTheChangeOrBackInCoins_Once) {
  struct Caso {
    const char* nome;
    std::vector<TCashFlowValor> antesDoTroco;   // reported after the amount was reached
    std::vector<TCashFlowValor> depoisDoTroco;  // reported once the change was taken
    const char* troco;
    QStringList chamadas;  // from the amount reached on, after the two switch-offs
    std::vector<Tipo> ocorrencias;
  };
  // Money that arrives after the amount was reached joins the change while it has not been taken
  // (a 0.50 coin makes the change 0.50, paid as one coin, reported as NoTroco). Once the change is
  // taken, money goes back at once as MoedasDevolvidas. Notes entering escrow are handed back
  // either way.
  const Caso casos[] = {
      {"a coin before the change", {Moeda("0.50")}, {}, "0.50", {"PagarMoedas 1"}, {Tipo::NoTroco}},
      {"a coin after the change", {}, {Moeda("0.50")}, "0", {"PagarMoedas 1"}, {Tipo::MoedasDevolvidas}},
      // The payment waited for its own stacking: a stacked report now answers no stack command.
      {"a stacked report after the change", {}, {Empilhada("2")}, "0", {}, {Tipo::NotaNaoSolicitada}},
      {"a note into escrow", {Escrow("5"), Devolvida("5")}, {}, "0", {"RetornarNota"}, {Tipo::NotaDevolvida}},
      {"a note into escrow after the change",
       {},
       {Escrow("5"), Devolvida("5")},
       "0",
       {"RetornarNota"},
       {Tipo::NotaDevolvida}},
      // The first is reported as not paid back (below one coin), then paid with the next.
      {"money below one coin waits for the next",
       {},
       {Moeda("0.25"), Moeda("0.25")},
       "0",
       {"PagarMoedas 1"},
       {Tipo::MoedasDevolvidas, Tipo::MoedasDevolvidas}},
  };
  for (const Caso& c : casos) {
    d_.AceitaMoeda = d_.AceitaNota = true;
    d_.SetValorAPagar(R("1"));
    d_.IniciarRecebimento();
    d_.RegistrarValor(Moeda("1"));
    // One coin of 1 reaches the amount and ends with the two switch-offs; they are cleared so each
    // case's commands start here.
    ASSERT_EQ(d_.chamadas.mid(d_.chamadas.size() - 2), (QStringList{"DesabilitarMoedeiro", "DesabilitarNoteiro"}));
    d_.chamadas.clear();
    ocorrencias_.clear();
    for (const TCashFlowValor& v : c.antesDoTroco) d_.RegistrarValor(v);
    d_.PararRecebimento();
    // PararRecebimento's switch-offs are dropped so the comparison shows only payouts and returns.
    d_.chamadas.removeAll("DesabilitarMoedeiro");
    d_.chamadas.removeAll("DesabilitarNoteiro");
    const TMoney troco = d_.TomarTroco(R("0.50"));
    EXPECT_EQ(troco, R(c.troco)) << c.nome;
    d_.LiberarValorEmMoedas(troco, R("0.50"));
    for (const TCashFlowValor& v : c.depoisDoTroco) d_.RegistrarValor(v);
    EXPECT_EQ(d_.chamadas, c.chamadas) << c.nome;
    // All above the amount due went back: a coin of 1 and a late 0.50 leave 0.50 liberated.
    EXPECT_EQ(d_.ValorLiberado(), d_.ValorRecebido() - R("1")) << c.nome << ": all above the amount due went back";
    std::vector<Tipo> tipos;
    for (const TCashFlowOcorrencia& o : ocorrencias_) {
      tipos.push_back(o.tipo);
      EXPECT_TRUE(o.falha.isEmpty()) << c.nome;
    }
    EXPECT_EQ(tipos, c.ocorrencias) << c.nome;
    // concluidos_ is not reset between cases, so case k expects k completions, one per session.
    EXPECT_EQ(concluidos_, &c - casos + 1) << c.nome;
  }
}

// The occurrence names the reference the session started with, even after SetReferencia changed
// it. With moedasAteFalhar 1, the late coin of 1 needs two coins of 0.50 and one is written, so
// 0.50 is paid and the failure text is carried.
TEST_F(CashFlowBaseTest, MoneyAfterTheAmountWasReached_NamesTheSessionsReference) {
  d_.SetReferencia("250101120010");
  d_.SetValorAPagar(R("1"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Moeda("1"));
  d_.SetReferencia("250101120011");  // the kiosk has moved on to the next ticket
  d_.TomarTroco(R("0.50"));
  d_.moedasAteFalhar = 1;
  d_.RegistrarValor(Moeda("1"));
  ASSERT_EQ(ocorrencias_.size(), 1u);
  const TCashFlowOcorrencia& o = ocorrencias_[0];
  EXPECT_EQ(o.tipo, Tipo::MoedasDevolvidas);
  EXPECT_EQ(o.referencia, "250101120010");
  EXPECT_EQ(o.valor, R("1"));
  EXPECT_EQ(o.pago, R("0.50")) << "one coin of two written";
  EXPECT_EQ(o.falha, "porta fechada");
  EXPECT_EQ(d_.ValorLiberado(), R("0.50"));

  // What failed stays owed: the next coin reported pays it back with its own.
  d_.moedasAteFalhar = -1;
  // The 0.50 still owed plus this 0.50 make 1, paid as two coins, bringing liberated to 1.50.
  d_.RegistrarValor(Moeda("0.50"));
  EXPECT_EQ(d_.chamadas.last(), "PagarMoedas 2");
  EXPECT_EQ(d_.ValorLiberado(), R("1.50"));
}

// CancelarRecebimento returns its payback instead of raising it as an occurrence: value 5, and
// paid as the coins written show (10 written give 5, 4 give 2, 0 give 0); falha is set only when a
// write failed.
TEST_F(CashFlowBaseTest, CancelarRecebimento_AnswersWhatWasOwedAndWhatTheCommandsWrittenPaid) {
  struct Caso {
    std::int64_t escritas;  // -1: none fails
    const char* pago;
  };
  for (const Caso c : {Caso{-1, "5"}, Caso{0, "0"}, Caso{4, "2"}}) {
    d_.SetReferencia("250101120012");
    d_.SetValorAPagar(R("20"));
    d_.IniciarRecebimento();
    d_.RegistrarValor(Moeda("5"));
    d_.moedasAteFalhar = c.escritas;
    const TCashFlowOcorrencia devolucao = d_.CancelarRecebimento(R("0.50"));
    EXPECT_EQ(devolucao.tipo, Tipo::MoedasDevolvidas);
    EXPECT_EQ(devolucao.referencia, "250101120012");
    EXPECT_EQ(devolucao.valor, R("5")) << c.escritas;
    EXPECT_EQ(devolucao.pago, R(c.pago)) << c.escritas;
    EXPECT_EQ(devolucao.falha.isEmpty(), c.escritas < 0) << c.escritas;
    EXPECT_EQ(d_.ValorLiberado(), R(c.pago)) << c.escritas;
  }
  EXPECT_TRUE(ocorrencias_.empty()) << "the caller reports its own payback";
}

// A payback still writing on another thread when the next session opens counts its coins in its
// own occurrence (paid 1), while ValorLiberado belongs to the new session and stays 0.
TEST_F(CashFlowBaseTest, PaybackStillRunning_WhenANewSessionStarts_SettlesOnlyItsOwnSession) {
  std::mutex mutex;
  std::condition_variable mudou;
  bool pagando = false;
  bool liberar = false;
  // Blocks only the first payout until the main thread has opened the new session; later payouts
  // pass because pagando is already set.
  d_.aoPagar = [&] {  // holds the first payout only
    std::unique_lock<std::mutex> lock(mutex);
    if (pagando) return;
    pagando = true;
    mudou.notify_all();
    mudou.wait(lock, [&] { return liberar; });
  };
  d_.SetValorAPagar(R("20"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Moeda("1"));
  TCashFlowOcorrencia primeira;
  // The cancel runs on a second thread so the main thread can open a session while that cancel is
  // held inside PagarMoedas.
  std::thread cancelamento([&] { primeira = d_.CancelarRecebimento(R("0.50")); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits until the payout is inside the hook, so IniciarRecebimento really overlaps it.
    mudou.wait(lock, [&] { return pagando; });
  }

  // The next customer's session opens while the first payback still writes its coins.
  d_.IniciarRecebimento();
  {
    std::lock_guard<std::mutex> lock(mutex);
    liberar = true;
  }
  mudou.notify_all();
  cancelamento.join();
  EXPECT_EQ(primeira.valor, R("1"));
  EXPECT_EQ(primeira.pago, R("1"));
  EXPECT_EQ(d_.ValorLiberado(), TMoney()) << "the first session's coins are not the new session's";

  // The second session's 2 goes back as four coins of 0.50, and only it is counted as liberated.
  d_.RegistrarValor(Moeda("2"));
  const TCashFlowOcorrencia segunda = d_.CancelarRecebimento(R("0.50"));
  EXPECT_EQ(segunda.valor, R("2"));
  EXPECT_EQ(d_.chamadas.last(), "PagarMoedas 4");
  EXPECT_EQ(d_.ValorLiberado(), d_.ValorRecebido());
}

// A stack command with no report is left alone within kPrazoNotaRecolhida; after it, one
// NotaNaoConfirmada with the note's value and reference, RetornarNota sent, escrow 0, and received
// staying at the coin of 1. A further check raises nothing.
TEST_F(CashFlowBaseTest, StackNeverReported_IsGivenUpAfterItsTimeLimit_NotCounted_AndTheNoteHandedBack) {
  d_.AutoRecolherNota = true;
  d_.SetReferencia("250101120013");
  d_.SetValorAPagar(R("5"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Moeda("1"));
  d_.RegistrarValor(Escrow("10"));
  ASSERT_EQ(d_.chamadas.count("RecolherNota"), 1);
  d_.VerificarNotaRecolhida();
  EXPECT_TRUE(ocorrencias_.empty()) << "within the time limit the report may still come";
  EXPECT_FALSE(d_.chamadas.contains("RetornarNota"));

  // The scaled time limit in real time, plus 20 ms of margin.
  std::this_thread::sleep_for(TClock::ToReal(TNV31DeviceCashFlowBase::kPrazoNotaRecolhida) + 20ms);
  d_.VerificarNotaRecolhida();
  ASSERT_EQ(ocorrencias_.size(), 1u);
  EXPECT_EQ(ocorrencias_[0].tipo, Tipo::NotaNaoConfirmada);
  EXPECT_EQ(ocorrencias_[0].referencia, "250101120013");
  EXPECT_EQ(ocorrencias_[0].valor, R("10"));
  EXPECT_EQ(d_.chamadas.last(), "RetornarNota");
  EXPECT_EQ(d_.ValorEscrow(), TMoney());
  EXPECT_EQ(d_.ValorRecebido(), R("1"));
  EXPECT_EQ(concluidos_, 0);
  d_.VerificarNotaRecolhida();
  EXPECT_EQ(ocorrencias_.size(), 1u) << "given up once";
}

TEST_F(CashFlowBaseTest, GivenUpNoteReportedLater_IsPaidBackInCoinsOnce_AndCountedInNoSession) {
  // The validator tells the fate of a note whose stacking was given up: in the abandoned session, or
  // once the next customer's session has begun.
  for (const bool novaSessao : {false, true}) {
    SCOPED_TRACE(novaSessao ? "after the next session began" : "in the abandoned session");
    // A local device per pass, so the two passes share no state or occurrences.
    DispositivoGravado d;
    std::vector<TCashFlowOcorrencia> ocorrencias;
    d.OnOcorrencia = [&](const TCashFlowOcorrencia& o) { ocorrencias.push_back(o); };
    d.AutoRecolherNota = true;
    d.SetReferencia("250101120013");
    d.SetValorAPagar(R("5"));
    d.IniciarRecebimento();
    d.RegistrarValor(Moeda("1"));
    d.RegistrarValor(Escrow("10"));
    std::this_thread::sleep_for(TClock::ToReal(TNV31DeviceCashFlowBase::kPrazoNotaRecolhida) + 20ms);
    d.VerificarNotaRecolhida();
    ASSERT_EQ(ocorrencias.size(), 1u);
    // The cancel pays back only the coin of 1; the given-up note of 10 is not part of it.
    const TCashFlowOcorrencia devolucao = d.CancelarRecebimento(R("0.50"));
    EXPECT_EQ(devolucao.pago, R("1"));
    if (novaSessao) {
      d.SetReferencia("250101120014");
      d.SetValorAPagar(R("4"));
      d.IniciarRecebimento();
    }
    const TMoney recebidoAntes = d.ValorRecebido();
    d.chamadas.clear();
    ocorrencias.clear();

    // The given-up note's late stacked report goes back as 20 coins of 0.50 under the first
    // reference, whichever session is open.
    d.RegistrarValor(Empilhada("10"));
    EXPECT_EQ(d.chamadas, QStringList{"PagarMoedas 20"});
    ASSERT_EQ(ocorrencias.size(), 1u);
    EXPECT_EQ(ocorrencias[0].tipo, Tipo::MoedasDevolvidas);
    EXPECT_EQ(ocorrencias[0].referencia, "250101120013") << "the ticket the note was offered for";
    EXPECT_EQ(ocorrencias[0].valor, R("10"));
    EXPECT_EQ(ocorrencias[0].pago, R("10"));
    EXPECT_EQ(d.ValorRecebido(), recebidoAntes) << "no session counts it";
    EXPECT_EQ(d.ValorEscrow(), TMoney());

    // Told once: the next stacking is the session's own note again.
    if (novaSessao) {
      d.chamadas.clear();
      // After that the new session's own note of 5 is counted as notes and not paid back.
      d.RegistrarValor(Escrow("5"));
      d.RegistrarValor(Empilhada("5"));
      EXPECT_EQ(d.ValorNotas(), R("5"));
      EXPECT_FALSE(d.chamadas.contains("PagarMoedas 10"));
    }
  }
}

// Once the given-up note's return is reported, a later Empilhada of the same value is unsolicited:
// no money, no payback, and the current reference.
TEST_F(CashFlowBaseTest, GivenUpNoteHandedBack_ItsReturnEndsIt_ALaterStackedReportIsNoMoney) {
  d_.AutoRecolherNota = true;
  d_.SetValorAPagar(R("5"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Escrow("10"));
  std::this_thread::sleep_for(TClock::ToReal(TNV31DeviceCashFlowBase::kPrazoNotaRecolhida) + 20ms);
  d_.VerificarNotaRecolhida();
  d_.RegistrarValor(Devolvida("10"));
  d_.CancelarRecebimento(R("0.50"));
  d_.SetReferencia("250101120015");
  d_.SetValorAPagar(R("20"));
  d_.IniciarRecebimento();
  d_.chamadas.clear();
  ocorrencias_.clear();
  d_.RegistrarValor(Empilhada("10"));  // a stack report no command asked for, with no note given up
  EXPECT_EQ(d_.ValorNotas(), TMoney());
  EXPECT_FALSE(d_.chamadas.join(' ').contains("PagarMoedas"));
  ASSERT_EQ(ocorrencias_.size(), 1u);
  EXPECT_EQ(ocorrencias_[0].tipo, Tipo::NotaNaoSolicitada);
  EXPECT_EQ(ocorrencias_[0].referencia, "250101120015");
  EXPECT_EQ(ocorrencias_[0].valor, R("10"));
}

// A note the stop could not hand back is handed back at the next IniciarRecebimento before
// anything else, and the new session starts with escrow 0; the late Devolvida report then leaves
// it at 0.
TEST_F(CashFlowBaseTest, IniciarRecebimento_HandsBackANoteTheLastSessionCouldNotHandBack) {
  d_.SetValorAPagar(R("20"));
  d_.IniciarRecebimento();
  d_.RegistrarValor(Escrow("10"));
  // Made to fail only for the stop, so the retry at the next start succeeds.
  d_.falhar = {"RetornarNota"};
  d_.PararRecebimento();
  d_.falhar.clear();
  d_.chamadas.clear();
  d_.IniciarRecebimento();
  EXPECT_EQ(d_.chamadas, QStringList{"RetornarNota"});
  EXPECT_EQ(d_.ValorEscrow(), TMoney());
  d_.RegistrarValor(Devolvida("10"));
  EXPECT_EQ(d_.ValorEscrow(), TMoney());
}

TEST_F(CashFlowBaseTest, NewSession_GivesUpAStackingStillUnreported_AndItsReportSettlesItOutsideTheNewSession) {
  // Ticket 1 sends a 10,00 note to the stacker and is abandoned before the validator reports it;
  // ticket 2's session opens inside the time limit. Then the validator tells the note's fate, or
  // never does.
  struct Caso {
    const char* nome;
    std::vector<TCashFlowValor> relato;
    QStringList pagas;
    std::vector<Tipo> ocorrencias;
  };
  const Caso casos[] = {
      {"stacked after all: paid back once to ticket 1",
       {Empilhada("10"), Empilhada("10")},
       {"PagarMoedas 20"},
       {Tipo::MoedasDevolvidas, Tipo::NotaNaoSolicitada}},
      {"handed back: its return ends it", {Devolvida("10"), Empilhada("10")}, {}, {Tipo::NotaNaoSolicitada}},
      {"never reported", {}, {}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DispositivoDoCaso d;
    d.AceitaMoeda = d.AceitaNota = true;
    d.AutoRecolherNota = true;
    d.SetReferencia("250101120021");
    d.SetValorAPagar(R("5"));
    d.IniciarRecebimento();
    // Kept to check that the occurrences belong to the first session and not to the one opened
    // later.
    const std::uint64_t sessao1 = d.Sessao();
    d.RegistrarValor(Escrow("10"));
    ASSERT_EQ(d.chamadas.count("RecolherNota"), 1);
    // Cancelled within the time limit, so the stacking is not given up yet.
    d.CancelarRecebimento(R("0.50"));
    ASSERT_TRUE(d.ocorrencias.empty()) << "within the time limit the report may still come";

    d.SetReferencia("250101120022");
    d.chamadas.clear();
    // Opening the next session gives up the pending stacking at once, under the first session's
    // reference and id.
    d.IniciarRecebimento();
    EXPECT_EQ(d.chamadas, (QStringList{"RetornarNota", "HabilitarMoedeiro", "HabilitarNoteiro"}))
        << "the note goes back, in case it is still in escrow, before the acceptors take money";
    ASSERT_EQ(d.ocorrencias.size(), 1u);
    EXPECT_EQ(d.ocorrencias[0].tipo, Tipo::NotaNaoConfirmada);
    EXPECT_EQ(d.ocorrencias[0].referencia, "250101120021");
    EXPECT_EQ(d.ocorrencias[0].valor, R("10"));
    EXPECT_EQ(d.ocorrencias[0].sessao, sessao1);
    EXPECT_NE(d.Sessao(), sessao1);
    EXPECT_EQ(d.ValorEscrow(), TMoney()) << "nothing of it is the new session's";
    d.ocorrencias.clear();
    d.chamadas.clear();

    // First case: the first Empilhada pays 20 coins back to the first session and the second finds
    // nothing pending. Second case: the Devolvida ends it and the later Empilhada is unsolicited.
    // Third: no report, nothing happens.
    for (const TCashFlowValor& v : c.relato) d.RegistrarValor(v);
    EXPECT_EQ(d.chamadas, c.pagas);
    std::vector<Tipo> tipos;
    for (const TCashFlowOcorrencia& o : d.ocorrencias) tipos.push_back(o.tipo);
    EXPECT_EQ(tipos, c.ocorrencias);
    if (!d.ocorrencias.empty() && d.ocorrencias[0].tipo == Tipo::MoedasDevolvidas) {
      EXPECT_EQ(d.ocorrencias[0].referencia, "250101120021");
      EXPECT_EQ(d.ocorrencias[0].sessao, sessao1);
      EXPECT_EQ(d.ocorrencias[0].pago, R("10"));
    }
    EXPECT_EQ(d.ValorRecebido(), TMoney()) << "ticket 2 took nothing";
    EXPECT_EQ(d.ValorLiberado(), TMoney()) << "ticket 2 paid nothing out";
    EXPECT_EQ(d.concluidos, 0) << "ticket 2 is not paid by ticket 1's note";

    // Ticket 2 pays with its own money, to the amount due and no change.
    d.RegistrarValor(Moeda("5"));
    // The coin of 5 completes with no change, so the new session's totals started from 0.
    EXPECT_EQ(d.concluidos, 1);
    EXPECT_EQ(d.Troco(), TMoney());
  }
}

// A coin reported after session 1 ended stays session 1's even when session 2 opens inside its
// value hook: paid back as two coins under session 1's reference and id, with session 2's totals
// left at 0.
TEST_F(CashFlowBaseTest, LateMoney_IsSetAsideForItsOwnSession_EvenWhenTheNextOpensDuringTheHandOver) {
  struct Caso {
    const char* nome;
    std::function<void(DispositivoGravado&)> encerrar;  // how ticket 1's session ends
  };
  const Caso casos[] = {
      {"abandoned", [](DispositivoGravado& d) { d.CancelarRecebimento(R("0.50")); }},
      {"completed, change taken",
       [](DispositivoGravado& d) {
         d.RegistrarValor(Moeda("1"));
         d.PararRecebimento();
         d.TomarTroco(R("0.50"));
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DispositivoDoCaso d;
    d.SetReferencia("250101120023");
    d.SetValorAPagar(R("1"));
    d.IniciarRecebimento();
    const std::uint64_t sessao1 = d.Sessao();
    c.encerrar(d);
    // Ticket 2's session opens while the worker hands the late coin's event to the GUI thread.
    d.aoRegistrar = [&d] {
      d.aoRegistrar = nullptr;
      d.SetReferencia("250101120024");
      d.IniciarRecebimento();
    };
    d.chamadas.clear();
    d.ocorrencias.clear();
    d.RegistrarValor(Moeda("1"));

    EXPECT_EQ(d.chamadas.filter("PagarMoedas"), QStringList{"PagarMoedas 2"});
    ASSERT_EQ(d.ocorrencias.size(), 1u);
    EXPECT_EQ(d.ocorrencias[0].tipo, Tipo::MoedasDevolvidas);
    EXPECT_EQ(d.ocorrencias[0].referencia, "250101120023") << "the ticket it came in for";
    EXPECT_EQ(d.ocorrencias[0].sessao, sessao1);
    EXPECT_EQ(d.ocorrencias[0].valor, R("1"));
    EXPECT_EQ(d.ocorrencias[0].pago, R("1"));
    EXPECT_EQ(d.ValorRecebido(), TMoney()) << "ticket 2's totals";
    EXPECT_EQ(d.ValorLiberado(), TMoney());
  }
}

TEST_F(CashFlowBaseTest, PaymentComplete_OvertakenByACancel_CompletesNothing) {
  d_.SetValorAPagar(R("1"));
  d_.IniciarRecebimento();
  // The customer cancels while the worker hands the coin that reaches the amount to the GUI thread:
  // the coin goes back, and the payment must not complete with it.
  d_.aoRegistrar = [this] {
    d_.aoRegistrar = nullptr;
    d_.CancelarRecebimento(R("0.50"));
  };
  // The cancel runs inside the value hook of the coin that reaches the amount, so the completion
  // is dropped and the coin goes back as two coins of 0.50.
  d_.RegistrarValor(Moeda("1"));
  EXPECT_EQ(concluidos_, 0);
  EXPECT_EQ(d_.chamadas.filter("PagarMoedas"), QStringList{"PagarMoedas 2"});
  EXPECT_EQ(d_.ValorLiberado(), d_.ValorRecebido());
}

// An Empilhada no stack command waits for issues no command, leaves received, escrow and
// completions as they were, and raises one NotaNaoSolicitada with the reported value.
TEST_F(CashFlowBaseTest, StackedReportNoCommandWaitsFor_IsNoMoney_InEveryState) {
  struct Caso {
    const char* nome;
    std::function<void(DispositivoGravado&)> antes;
  };
  const Caso casos[] = {
      {"no session yet", [](DispositivoGravado&) {}},
      {"an open session", [](DispositivoGravado& d) { d.IniciarRecebimento(); }},
      {"a note in escrow, not sent to the stacker",
       [](DispositivoGravado& d) {
         d.IniciarRecebimento();
         d.RegistrarValor(Escrow("5"));
       }},
      {"payment complete, change not taken",
       [](DispositivoGravado& d) {
         d.IniciarRecebimento();
         d.RegistrarValor(Moeda("20"));
         d.PararRecebimento();
       }},
      {"payment complete, change taken",
       [](DispositivoGravado& d) {
         d.IniciarRecebimento();
         d.RegistrarValor(Escrow("50"));
         d.RegistrarValor(Empilhada("50"));
         d.PararRecebimento();
         d.LiberarValorEmMoedas(d.TomarTroco(R("0.50")), R("0.50"));
       }},
      {"abandoned",
       [](DispositivoGravado& d) {
         d.IniciarRecebimento();
         d.RegistrarValor(Moeda("1"));
         d.CancelarRecebimento(R("0.50"));
       }},
      {"the kiosk's own stack command timed out",
       [](DispositivoGravado& d) {
         // The function given is what RecolherAvulsa runs to send; an empty one succeeds. Sleeping
         // past the time limit lets its pending report expire.
         d.RecolherAvulsa([] {});
         std::this_thread::sleep_for(TClock::ToReal(TNV31DeviceCashFlowBase::kPrazoNotaRecolhida) + 20ms);
       }},
      {"the kiosk's own stack command, then a session opened",
       [](DispositivoGravado& d) {
         d.RecolherAvulsa([] {});
         // Opening a session after the kiosk's own stack command also leaves its report unawaited.
         d.IniciarRecebimento();
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DispositivoDoCaso d;
    d.SetReferencia("250101120025");
    d.SetValorAPagar(R("20"));
    c.antes(d);
    const TMoney recebido = d.ValorRecebido();
    const TMoney escrow = d.ValorEscrow();
    const int concluidosAntes = d.concluidos;
    d.chamadas.clear();
    d.ocorrencias.clear();

    d.RegistrarValor(Empilhada("10"));
    EXPECT_TRUE(d.chamadas.isEmpty()) << d.chamadas.join(", ").toStdString();
    EXPECT_EQ(d.ValorRecebido(), recebido);
    EXPECT_EQ(d.ValorEscrow(), escrow);
    EXPECT_EQ(d.concluidos, concluidosAntes);
    ASSERT_EQ(d.ocorrencias.size(), 1u);
    EXPECT_EQ(d.ocorrencias[0].tipo, Tipo::NotaNaoSolicitada);
    EXPECT_EQ(d.ocorrencias[0].valor, R("10")) << "the line's value, for the attendant";
  }
}

// After a RecolherAvulsa that sent, the next Empilhada is expected: no occurrence and no payback.
TEST_F(CashFlowBaseTest, KiosksOwnStackCommand_ItsReportIsAwaited_AndASendThatFailsAwaitsNothing) {
  d_.RecolherAvulsa([] {});
  d_.RegistrarValor(Empilhada("10"));
  EXPECT_TRUE(ocorrencias_.empty()) << "a report the kiosk's stack command asked for";
  EXPECT_FALSE(d_.chamadas.join(' ').contains("PagarMoedas"));

  // When the send raises, RecolherAvulsa raises too and awaits nothing, so the next Empilhada is
  // unsolicited.
  EXPECT_THROW(d_.RecolherAvulsa([] { throw Exception("porta fechada"); }), Exception);
  d_.RegistrarValor(Empilhada("10"));
  ASSERT_EQ(ocorrencias_.size(), 1u);
  EXPECT_EQ(ocorrencias_[0].tipo, Tipo::NotaNaoSolicitada);
}

}  // namespace
