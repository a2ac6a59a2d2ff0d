#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

void PrintTo(const TCashFlowValor& v, std::ostream* os) {
  *os << "{Dispositivo " << v.Dispositivo << ", Indice " << v.Indice << ", Destino " << v.Destino << ", Tipo " << v.Tipo
      << ", Valor " << v.Valor.ToDecimalString(2).toStdString() << "}";
}

namespace {
using namespace std::chrono_literals;
using namespace cashflow_dispositivo;
using namespace cashflow_destino;
using namespace cashflow_tipo;
using Driver = TNV31DeviceCashFlowMDB2RS232WaferLife;
using Clock = std::chrono::steady_clock;

/// The protocol runs at a tenth of its pace: a poll cycle takes about 20 ms, ten silent reads 200 ms.
constexpr double kEscala = 0.1;

TMoney R(const char* valor) { return TMoney::Parse(valor); }
QByteArray H(const char* hex) { return QByteArray::fromHex(hex); }

/// What the kiosk's handlers saw of one event, recorded on the thread it ran on.
struct Visto {
  TCashFlowValor valor;
  QThread* thread = nullptr;
  TMoney escrow;
  TMoney recebido;
};

/// The driver on the port of a simulated adapter, with the kiosk's four events recorded. The test's
/// thread is the GUI thread: events reach it only while it processes events (Ate).
class CashFlowDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    TClock::SetScale(kEscala);
    sim_.Start(simConfig_);
    d_ = NovoDriver(sim_.Porta());
  }

  void TearDown() override {
    d_.reset();
    sim_.Stop();
    TClock::SetScale(escalaAnterior_);
  }

  std::unique_ptr<Driver> NovoDriver(const QString& porta) {
    auto d = std::make_unique<Driver>();
    d->ValorMoeda = {R("0.05"), R("0.10"), R("0.25"), R("0.50"), R("1")};
    d->ValorNota = {R("2"), R("5"), R("10"), R("20"), R("50")};
    d->SetLog(true);
    d->SetPorta(porta);
    Driver* driver = d.get();
    d->OnEvento = [this, driver](const TCashFlowValor& v) {
      vistos_.push_back({v, QThread::currentThread(), driver->ValorEscrow(), driver->ValorRecebido()});
    };
    d->OnStatus = [this] { ++status_; };
    d->OnFalha = [this](const QString& linha) {
      std::lock_guard<std::mutex> lock(falhasMutex_);
      falhas_ << linha;
    };
    d->OnLog = [this, driver](const QString& linha) {
      log_ << linha;
      if (linha.startsWith("Porta ") && linha.endsWith(" aberta")) aberturas_.push_back(driver->LeiturasVazias());
    };
    d->OnPagamentoConcluido = [this] {
      ++concluidos_;
      threadConcluido_ = QThread::currentThread();
      if (aoConcluir_) aoConcluir_();
    };
    return d;
  }

  /// Processes the GUI thread's events until `pronto` holds; false after `prazo` (real time).
  bool Ate(const std::function<bool()>& pronto, std::chrono::milliseconds prazo = 5s) {
    const auto fim = Clock::now() + prazo;
    while (!pronto()) {
      if (Clock::now() > fim) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  /// Processes events for a while (real time).
  void Rodar(std::chrono::milliseconds tempo) {
    Ate([] { return false; }, tempo);
  }

  /// Starts the worker and waits until it has opened the port.
  void Ligar() {
    d_->Start();
    ASSERT_TRUE(Ate([&] { return !aberturas_.empty(); })) << log_.join(" | ").toStdString();
  }

  /// Waits for the next event and gives it.
  Visto ProximoEvento(std::size_t antes) {
    EXPECT_TRUE(Ate([&] { return vistos_.size() > antes; })) << "no event; log: " << log_.join(" | ").toStdString();
    return vistos_.size() > antes ? vistos_[antes] : Visto{};
  }

  /// The commands the adapter received since the last LimparComandos, once there are `n`.
  std::vector<QByteArray> Comandos(std::size_t n) {
    EXPECT_TRUE(sim_.AguardarComandos(n, 3s));
    return sim_.Comandos();
  }

  const double escalaAnterior_ = TClock::Scale();
  TMdbAdapterSim::Config simConfig_;
  TMdbAdapterSim sim_;
  std::unique_ptr<Driver> d_;
  std::vector<Visto> vistos_;
  int status_ = 0;
  QStringList log_;
  std::vector<int> aberturas_;  // LeiturasVazias at each opening of the port
  int concluidos_ = 0;
  QThread* threadConcluido_ = nullptr;
  std::function<void()> aoConcluir_;
  std::mutex falhasMutex_;  // rows come from the worker too
  QStringList falhas_;

  QStringList Falhas() {
    std::lock_guard<std::mutex> lock(falhasMutex_);
    return falhas_;
  }
};

TEST_F(CashFlowDriverTest, Commands_SendTheirMdbBytesAndTrackTheAcceptors) {
  struct Caso {
    const char* nome;
    std::function<void(Driver&)> comando;
    QByteArray bytes;
    bool moedeiro;
    bool noteiro;
    int status;  // OnStatus raised on the calling thread
  };
  const Caso casos[] = {
      {"ResetMoedeiro", [](Driver& d) { d.ResetMoedeiro(); }, H("08"), false, false, 0},
      {"AtivarMoedeiro", [](Driver& d) { d.AtivarMoedeiro(); }, H("0CFFFFFFFF"), true, false, 1},
      {"DesativarMoedeiro", [](Driver& d) { d.DesativarMoedeiro(); }, H("0C00000000"), false, false, 1},
      {"LiberarMoedas(5)", [](Driver& d) { d.LiberarMoedas(5); }, H("0F0205"), false, false, 0},
      {"LiberarMoedas(255)", [](Driver& d) { d.LiberarMoedas(255); }, H("0F02FF"), false, false, 0},
      {"LiberarMoedas(300)", [](Driver& d) { d.LiberarMoedas(300); }, H("0F02FF0F022D"), false, false, 0},
      {"LiberarMoedas(0) sends nothing",
       [](Driver& d) {
         d.LiberarMoedas(0);
         d.ResetMoedeiro();
       },
       H("08"), false, false, 0},
      {"ResetNoteiro", [](Driver& d) { d.ResetNoteiro(); }, H("06"), false, false, 0},
      {"AtivarNoteiro", [](Driver& d) { d.AtivarNoteiro(); }, H("34001F001F"), false, true, 1},
      {"DesativarNoteiro", [](Driver& d) { d.DesativarNoteiro(); }, H("3400000000"), false, false, 1},
      {"AceitarNota", [](Driver& d) { d.AceitarNota(); }, H("3501"), false, false, 0},
      {"DevolverNota", [](Driver& d) { d.DevolverNota(); }, H("3500"), false, false, 0},
  };
  Ligar();
  for (const Caso& c : casos) {
    sim_.LimparComandos();
    const int statusAntes = status_;
    c.comando(*d_);
    EXPECT_EQ(status_ - statusAntes, c.status) << c.nome;
    EXPECT_TRUE(sim_.Aguardar([&] { return sim_.BytesRecebidos().size() >= c.bytes.size(); }, 3s)) << c.nome;
    std::this_thread::sleep_for(20ms);  // nothing more follows
    EXPECT_EQ(sim_.BytesRecebidos().toHex(' '), c.bytes.toHex(' ')) << c.nome;
    EXPECT_EQ(d_->MoedeiroAtivo(), c.moedeiro) << c.nome;
    EXPECT_EQ(d_->NoteiroAtivo(), c.noteiro) << c.nome;
  }
}

TEST_F(CashFlowDriverTest, Commands_PortNotOpen_RaiseAndAreLoggedOncePerKindEveryTenSeconds) {
  // The worker has not opened the port.
  const std::pair<const char*, std::function<void(Driver&)>> comandos[] = {
      {"AtivarMoedeiro", [](Driver& d) { d.AtivarMoedeiro(); }},
      {"DesativarMoedeiro", [](Driver& d) { d.DesativarMoedeiro(); }},
      {"AtivarNoteiro", [](Driver& d) { d.AtivarNoteiro(); }},
      {"DesativarNoteiro", [](Driver& d) { d.DesativarNoteiro(); }},
      {"AceitarNota", [](Driver& d) { d.AceitarNota(); }},
      {"DevolverNota", [](Driver& d) { d.DevolverNota(); }},
      {"LiberarMoedas", [](Driver& d) { d.LiberarMoedas(3); }},
      {"ResetMoedeiro", [](Driver& d) { d.ResetMoedeiro(); }},
  };
  for (const auto& [nome, comando] : comandos) {
    const int statusAntes = status_;
    for (int vez = 0; vez < 3; ++vez) EXPECT_THROW(comando(*d_), ESerialError) << nome;
    EXPECT_EQ(status_, statusAntes) << nome << ": nothing was sent, nothing changed";
    EXPECT_EQ(Falhas().filter(QString("Comando %1 ").arg(nome)).size(), 1) << nome;
    EXPECT_EQ(log_.filter(QString("Comando %1 ").arg(nome)).size(), 3) << nome << ": the debug log has each";
  }
  EXPECT_FALSE(d_->MoedeiroAtivo());
  EXPECT_FALSE(d_->NoteiroAtivo());
  EXPECT_TRUE(Falhas().first().startsWith("Cash Flow: Comando AtivarMoedeiro (0C FF FF FF FF) não enviado: "))
      << Falhas().first().toStdString();

  // Ten seconds later the next failure of a kind is written with the count of those held back.
  d_->SetLog(false);
  std::this_thread::sleep_for(TClock::ToReal(TZVRLogLimitado::kIntervalo) + 50ms);
  EXPECT_THROW(d_->AtivarMoedeiro(), ESerialError);
  const QStringList ativar = Falhas().filter("Comando AtivarMoedeiro ");
  ASSERT_EQ(ativar.size(), 2);
  EXPECT_TRUE(ativar[1].endsWith("(mais 2 ocorrências não registradas)")) << ativar[1].toStdString();
}

TEST_F(CashFlowDriverTest, Payout_AdapterUnpluggedBetweenTwoCommands_CountsOnlyTheCoinsWritten) {
  TClock::SetScale(1.0);  // 200 ms between the two payout commands: room to pull the adapter out
  Ligar();
  std::exception_ptr falha;
  std::atomic<bool> terminado{false};
  std::thread pagamento([&] {
    try {
      d_->LiberarValorEmMoedas(R("30"), R("0.10"));  // 300 coins: 255, then 45
    } catch (...) {
      falha = std::current_exception();
    }
    terminado = true;
  });
  ASSERT_TRUE(sim_.AguardarComandos(1, 3s));
  sim_.Desconectar();
  EXPECT_TRUE(Ate([&] { return terminado.load(); }));  // its log lines come over to this thread
  pagamento.join();
  ASSERT_TRUE(falha);
  EXPECT_THROW(std::rethrow_exception(falha), ESerialError);
  EXPECT_EQ(sim_.MoedasPagas(), 255);
  EXPECT_EQ(d_->ValorLiberado(), R("25.50")) << "the 45 coins not written are not counted as paid";
  EXPECT_EQ(Falhas().filter("Comando LiberarMoedas (0F 02 2D) não enviado").size(), 1)
      << Falhas().join(" | ").toStdString();
}

TEST_F(CashFlowDriverTest, PaymentComplete_ArrivesOnceWhenTheValueHandlerThrows) {
  d_->AceitaMoeda = true;
  d_->OnEvento = [this](const TCashFlowValor& v) {
    vistos_.push_back({v, QThread::currentThread(), {}, {}});
    throw Exception("tela travada");
  };
  Ligar();
  d_->SetValorAPagar(R("2"));
  d_->IniciarRecebimento();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.MoedeiroLigado(); }, 3s));
  ASSERT_TRUE(sim_.InserirMoeda(4));
  ASSERT_TRUE(sim_.InserirMoeda(4));
  ASSERT_TRUE(sim_.InserirMoeda(4));
  ASSERT_TRUE(Ate([&] { return concluidos_ == 1 && vistos_.size() == 3; })) << log_.join(" | ").toStdString();
  Rodar(100ms);
  EXPECT_EQ(concluidos_, 1);
  EXPECT_EQ(d_->ValorRecebido(), R("3"));
  const QStringList falhas = Falhas();
  ASSERT_FALSE(falhas.isEmpty());
  EXPECT_LE(falhas.size(), 2) << "one row per kind every ten seconds, the held-back ones summed up";
  EXPECT_EQ(falhas[0], "Cash Flow: Falha ao tratar o valor recebido: tela travada");
  EXPECT_EQ(log_.filter("tela travada").size(), 3);
}

TEST_F(CashFlowDriverTest, ReplyLines_RaiseTheirEventOnTheGuiThread) {
  struct Caso {
    const char* linha;
    TCashFlowValor evento;
  };
  const Caso comEvento[] = {
      {"30 80 09", {kNoteiro, 0, kCaixa, kNotaEmpilhada, R("2")}},
      {"30 81 09", {kNoteiro, 1, kCaixa, kNotaEmpilhada, R("5")}},
      {"30 82 09", {kNoteiro, 2, kCaixa, kNotaEmpilhada, R("10")}},
      {"30 83 09", {kNoteiro, 3, kCaixa, kNotaEmpilhada, R("20")}},
      {"30 84 09", {kNoteiro, 4, kCaixa, kNotaEmpilhada, R("50")}},
      {"30 A1 09", {kNoteiro, 0, kNenhum, kNotaDevolvida, R("2")}},
      {"30 A2 09", {kNoteiro, 1, kNenhum, kNotaDevolvida, R("5")}},
      {"30 A3 09", {kNoteiro, 2, kNenhum, kNotaDevolvida, R("10")}},
      {"30 A4 09", {kNoteiro, 3, kNenhum, kNotaDevolvida, R("20")}},
      {"30 A5 09", {kNoteiro, 4, kNenhum, kNotaDevolvida, R("50")}},
      {"30 90 09", {kNoteiro, 0, kNenhum, kNotaEmEscrow, R("2")}},
      {"30 91 09", {kNoteiro, 1, kNenhum, kNotaEmEscrow, R("5")}},
      {"30 92 09", {kNoteiro, 2, kNenhum, kNotaEmEscrow, R("10")}},
      {"30 93 09", {kNoteiro, 3, kNenhum, kNotaEmEscrow, R("20")}},
      {"30 94 09", {kNoteiro, 4, kNenhum, kNotaEmEscrow, R("50")}},
      {"08 50", {kMoedeiro, 0, kTubos, kMoeda, R("0.05")}},
      {"08 52", {kMoedeiro, 1, kTubos, kMoeda, R("0.10")}},
      {"08 58", {kMoedeiro, 2, kTubos, kMoeda, R("0.25")}},
      {"08 56", {kMoedeiro, 3, kTubos, kMoeda, R("0.50")}},
      {"08 54", {kMoedeiro, 4, kTubos, kMoeda, R("1")}},
      {"08 40", {kMoedeiro, 0, kCaixa, kMoeda, R("0.05")}},
      {"08 42", {kMoedeiro, 1, kCaixa, kMoeda, R("0.10")}},
      {"08 48", {kMoedeiro, 2, kCaixa, kMoeda, R("0.25")}},
      {"08 46", {kMoedeiro, 3, kCaixa, kMoeda, R("0.50")}},
      {"08 44", {kMoedeiro, 4, kCaixa, kMoeda, R("1")}},
      // The coin changer's third byte (tubes' count) is dropped from an 8-character line.
      {"08 50 03", {kMoedeiro, 0, kTubos, kMoeda, R("0.05")}},
      {"08 44 1F", {kMoedeiro, 4, kCaixa, kMoeda, R("1")}},
  };
  // Each of these raises nothing: a coin line follows it, and the next event must be that coin.
  const char* semEvento[] = {"30 09",     "30 A0 09", "30 85 09",    "30 95 09", "08 51", "08 50 3",
                             "08 50 03 ", "30 80 9",  "30 80 09 00", "30 80",    "ACK"};
  Ligar();
  for (const Caso& c : comEvento) {
    const std::size_t antes = vistos_.size();
    sim_.EnviarLinha(c.linha);
    const Visto v = ProximoEvento(antes);
    EXPECT_EQ(v.valor, c.evento) << c.linha;
    EXPECT_EQ(v.thread, QCoreApplication::instance()->thread()) << c.linha;
    EXPECT_TRUE(log_.contains(c.linha)) << c.linha;
  }
  for (const char* linha : semEvento) {
    const std::size_t antes = vistos_.size();
    sim_.EnviarLinha(linha);
    sim_.EnviarLinha("08 52 03");
    const Visto v = ProximoEvento(antes);
    EXPECT_EQ(v.valor, (TCashFlowValor{kMoedeiro, 1, kTubos, kMoeda, R("0.10")})) << linha;
    Rodar(30ms);
    EXPECT_EQ(vistos_.size(), antes + 1) << linha;
  }
  // Every line is logged but the validator's idle line, which comes several times a second.
  EXPECT_FALSE(log_.contains("30 09"));
  EXPECT_TRUE(log_.contains("30 A0 09"));
}

TEST_F(CashFlowDriverTest, SplitAndGarbageLines_JoinedOrLoggedAndSkipped) {
  Ligar();
  sim_.EnviarBytes("30 8");
  Rodar(60ms);  // several read windows pass with half a line waiting
  sim_.EnviarBytes("0 0");
  Rodar(60ms);
  sim_.EnviarBytes("9\r\n");
  sim_.EnviarBytes(
      QByteArray("\x01\xFE"
                 "zz\r\n",
                 6));
  sim_.EnviarLinha(QByteArray(300, '3'));
  sim_.EnviarBytes("08 5");
  sim_.EnviarBytes("2 03\r");
  sim_.EnviarBytes("\n");
  ASSERT_TRUE(Ate([&] { return vistos_.size() >= 2; }));
  Rodar(60ms);
  ASSERT_EQ(vistos_.size(), 2u);
  EXPECT_EQ(vistos_[0].valor, (TCashFlowValor{kNoteiro, 0, kCaixa, kNotaEmpilhada, R("2")}));
  EXPECT_EQ(vistos_[1].valor, (TCashFlowValor{kMoedeiro, 1, kTubos, kMoeda, R("0.10")}));
  EXPECT_TRUE(log_.contains("\\x01\\xfezz")) << log_.join(" | ").toStdString();
  EXPECT_TRUE(log_.filter("Linha longa demais descartada: 333").size() == 1) << log_.join(" | ").toStdString();
}

TEST_F(CashFlowDriverTest, Session_EscrowStackCoinsAndChange) {
  d_->AceitaMoeda = true;
  d_->AceitaNota = true;
  d_->AutoRecolherNota = true;
  std::int64_t moedasTroco = -1;
  TMoney troco;
  bool desligadosAoConcluir = false;
  aoConcluir_ = [&] {  // what the kiosk's completion does with the cash driver
    desligadosAoConcluir = !sim_.MoedeiroLigado() && !sim_.NoteiroLigado();
    troco = d_->Troco();
    moedasTroco = d_->LiberarValorEmMoedas(troco, R("0.05"));
    d_->PararRecebimento();
  };
  Ligar();
  d_->SetValorAPagar(R("4.70"));
  d_->IniciarRecebimento();
  EXPECT_EQ(Comandos(2), (std::vector<QByteArray>{H("0CFFFFFFFF"), H("34001F001F")}));
  ASSERT_TRUE(sim_.MoedeiroLigado() && sim_.NoteiroLigado());

  ASSERT_TRUE(sim_.InserirMoeda(2));        // 0.25 to the tubes
  ASSERT_TRUE(sim_.InserirMoeda(1, true));  // 0.10 to the cash box
  ASSERT_TRUE(Ate([&] { return vistos_.size() == 2; }));
  EXPECT_EQ(d_->ValorMoedas(), R("0.35"));

  ASSERT_TRUE(sim_.InserirNota(1));  // 5.00 into escrow, stacked by the driver
  ASSERT_TRUE(Ate([&] { return concluidos_ == 1; })) << log_.join(" | ").toStdString();
  ASSERT_EQ(vistos_.size(), 4u);
  EXPECT_EQ(vistos_[2].valor.Tipo, kNotaEmEscrow);
  EXPECT_EQ(vistos_[2].escrow, R("5"));
  EXPECT_EQ(vistos_[2].recebido, R("0.35")) << "a note in escrow is not money received";
  EXPECT_EQ(vistos_[3].valor.Tipo, kNotaEmpilhada);
  EXPECT_EQ(vistos_[3].escrow, TMoney());
  EXPECT_EQ(vistos_[3].recebido, R("5.35"));
  EXPECT_EQ(threadConcluido_, QCoreApplication::instance()->thread());

  // 5.35 - 4.70 is 0.6499999... in floating point, 12 coins of 0.05; it is 13.
  EXPECT_EQ(troco, R("0.65"));
  EXPECT_EQ(moedasTroco, 13);
  EXPECT_TRUE(sim_.Aguardar([&] { return sim_.MoedasPagas() == 13; }, 3s));
  // The acceptors went off the moment the stacked note reached the amount, before the hand-over.
  EXPECT_TRUE(desligadosAoConcluir);
  EXPECT_EQ(Comandos(8), (std::vector<QByteArray>{H("0CFFFFFFFF"), H("34001F001F"), H("3501"), H("0C00000000"),
                                                  H("3400000000"), H("0F020D"), H("0C00000000"), H("3400000000")}));
  // Paying the change neither switched the acceptors on again nor cleared the totals.
  EXPECT_FALSE(sim_.MoedeiroLigado() || sim_.NoteiroLigado());
  EXPECT_EQ(d_->ValorRecebido(), R("5.35"));
  EXPECT_EQ(d_->ValorNotas(), R("5"));
  EXPECT_EQ(d_->Troco(), R("0.65"));
  EXPECT_FALSE(d_->Ativo());
  Rodar(100ms);
  EXPECT_EQ(concluidos_, 1);
}

TEST_F(CashFlowDriverTest, Session_TenCoinsOfTenCents_PayOneRealExactly) {
  // Ten times 0.10 adds up to 0.9999999999999999 in floating point, which never reaches 1.00.
  d_->AceitaMoeda = true;
  Ligar();
  d_->SetValorAPagar(R("1"));
  d_->IniciarRecebimento();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.MoedeiroLigado(); }, 3s));
  for (std::size_t i = 1; i <= 10; ++i) {
    ASSERT_TRUE(sim_.InserirMoeda(1));
    ASSERT_TRUE(Ate([&] { return vistos_.size() == i; }));
    if (i < 10) {
      EXPECT_EQ(concluidos_, 0) << i;
    }
  }
  ASSERT_TRUE(Ate([&] { return concluidos_ == 1; }));
  EXPECT_EQ(d_->ValorRecebido(), R("1"));
  EXPECT_EQ(d_->Troco(), TMoney());
}

TEST_F(CashFlowDriverTest, Session_ChangeAbove255Coins_IsPaidInSeveralCommands) {
  d_->AceitaNota = true;
  d_->AutoRecolherNota = true;
  aoConcluir_ = [&] { d_->LiberarValorEmMoedas(d_->Troco(), R("0.10")); };
  Ligar();
  d_->SetValorAPagar(R("0.50"));
  d_->IniciarRecebimento();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.NoteiroLigado(); }, 3s));
  sim_.LimparComandos();
  ASSERT_TRUE(sim_.InserirNota(4));  // 50.00: 49.50 of change, 495 coins of 0.10
  ASSERT_TRUE(Ate([&] { return concluidos_ == 1; }));
  EXPECT_TRUE(sim_.Aguardar([&] { return sim_.MoedasPagas() == 495; }, 3s)) << sim_.MoedasPagas();
  EXPECT_EQ(Comandos(4), (std::vector<QByteArray>{H("3501"), H("3400000000"), H("0F02FF"), H("0F02F0")}));
}

TEST_F(CashFlowDriverTest, Cancel_WithANoteInEscrow_ReturnsTheNoteAndPaysTheCoinsBack) {
  d_->AceitaMoeda = true;
  d_->AceitaNota = true;
  Ligar();
  d_->SetValorAPagar(R("20"));  // 11.50 in all: the note stays in escrow
  d_->IniciarRecebimento();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.MoedeiroLigado() && sim_.NoteiroLigado(); }, 3s));
  ASSERT_TRUE(sim_.InserirMoeda(4));  // 1.00
  ASSERT_TRUE(sim_.InserirMoeda(3));  // 0.50
  ASSERT_TRUE(sim_.InserirNota(2));   // 10.00 held in escrow
  ASSERT_TRUE(Ate([&] { return vistos_.size() == 3; }));
  EXPECT_EQ(d_->ValorEscrow(), R("10"));
  EXPECT_EQ(concluidos_, 0);

  sim_.LimparComandos();
  d_->CancelarRecebimento(R("0.50"));
  EXPECT_EQ(Comandos(4), (std::vector<QByteArray>{H("3500"), H("0C00000000"), H("3400000000"), H("0F0203")}));
  EXPECT_TRUE(sim_.Aguardar([&] { return sim_.MoedasPagas() == 3; }, 3s));
  EXPECT_FALSE(sim_.NotaEmEscrow().has_value()) << "the customer has the note back";
  ASSERT_TRUE(Ate([&] { return vistos_.size() == 4; }));
  EXPECT_EQ(vistos_[3].valor, (TCashFlowValor{kNoteiro, 2, kNenhum, kNotaDevolvida, R("10")}));
  EXPECT_EQ(d_->ValorEscrow(), TMoney());
  EXPECT_EQ(d_->ValorNotas(), TMoney());
  Rodar(50ms);
  EXPECT_EQ(concluidos_, 0);
  EXPECT_EQ(sim_.MoedasPagas(), 3);
}

TEST_F(CashFlowDriverTest, CancelCrossingTheStack_TheNoteComesBackOrIsPaidBackInCoins_ExactlyOnce) {
  // Real pace: the stack goes out 200 ms after the worker read the escrow line, and the cancel's
  // pauses hold the GUI thread as the kiosk's do.
  TClock::SetScale(1.0);
  d_.reset();
  sim_.Stop();
  simConfig_.periodoOcioso = 500ms;  // a talking adapter: its port is never opened again under a command
  sim_.Start(simConfig_);
  d_ = NovoDriver(sim_.Porta());
  struct Caso {
    bool autoRecolher;
    const char* aPagar;  // with the setting off, the note completes the payment and is stacked for it
    int atrasoMs;        // from the escrow line reaching the kiosk to the cancel; -1: before it does
  };
  std::vector<Caso> casos;
  for (const bool autoRecolher : {true, false}) {
    for (const int atraso : {-1, 0, 100, 200, 300}) casos.push_back({autoRecolher, autoRecolher ? "20" : "10", atraso});
  }
  d_->AceitaNota = true;
  Ligar();
  QStringList desfechos;
  for (const Caso& c : casos) {
    const std::string nome = (c.autoRecolher ? "auto, " : "when due, ") + std::to_string(c.atrasoMs) + " ms";
    d_->AutoRecolherNota = c.autoRecolher;
    d_->SetValorAPagar(R(c.aPagar));
    d_->IniciarRecebimento();
    ASSERT_TRUE(sim_.Aguardar([&] { return sim_.NoteiroLigado(); }, 3s)) << nome;
    const std::int64_t empilhadas = sim_.NotasEmpilhadas();
    const std::int64_t devolvidas = sim_.NotasDevolvidas();
    const std::int64_t moedas = sim_.MoedasPagas();

    const std::size_t eventos = vistos_.size();
    ASSERT_TRUE(sim_.InserirNota(2)) << nome;  // 10.00
    if (c.atrasoMs >= 0) {
      ASSERT_TRUE(Ate([&] { return vistos_.size() > eventos; })) << nome;
      ASSERT_EQ(vistos_.back().valor.Tipo, kNotaEmEscrow) << nome;
      Rodar(std::chrono::milliseconds(c.atrasoMs));
    }
    d_->CancelarRecebimento(R("0.50"));
    // The note's way is settled: handed back, or stacked and its 20 coins paid back.
    const auto resolvido = [&] {
      return sim_.NotasDevolvidas() > devolvidas ||
             (sim_.NotasEmpilhadas() > empilhadas && sim_.MoedasPagas() >= moedas + 20);
    };
    EXPECT_TRUE(Ate(resolvido, 3s)) << nome << "; log: " << log_.join(" | ").toStdString();
    Rodar(300ms);  // nothing more goes out

    const bool empilhada = sim_.NotasEmpilhadas() > empilhadas;
    EXPECT_EQ(sim_.NotasEmpilhadas() - empilhadas + sim_.NotasDevolvidas() - devolvidas, 1) << nome;
    EXPECT_EQ(sim_.MoedasPagas() - moedas, empilhada ? 20 : 0) << nome;
    EXPECT_FALSE(sim_.NotaEmEscrow().has_value()) << nome;
    EXPECT_EQ(d_->ValorEscrow(), TMoney()) << nome;
    EXPECT_EQ(d_->ValorLiberado(), d_->ValorRecebido()) << nome << ": what was kept went back";
    desfechos << QString::fromStdString(nome) + (empilhada ? ": stacked, paid back" : ": handed back");
  }
  RecordProperty("desfechos", desfechos.join("; ").toStdString());
}

TEST_F(CashFlowDriverTest, StackCommandSwallowed_TheNoteIsGivenUpAfterTheTimeLimit_HandedBackAndReported) {
  std::vector<TCashFlowOcorrencia> ocorrencias;
  QThread* threadOcorrencia = nullptr;
  d_->OnOcorrencia = [&](const TCashFlowOcorrencia& o) {
    ocorrencias.push_back(o);
    threadOcorrencia = QThread::currentThread();
  };
  d_->AceitaMoeda = d_->AceitaNota = true;
  d_->AutoRecolherNota = true;
  Ligar();
  sim_.SetIgnorarEmpilhar(true);  // a jammed validator: 35 01 is taken and nothing happens
  d_->SetReferencia("250101120020");
  d_->SetValorAPagar(R("20"));
  d_->IniciarRecebimento();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.MoedeiroLigado() && sim_.NoteiroLigado(); }, 3s));
  ASSERT_TRUE(sim_.InserirMoeda(4));  // 1.00
  ASSERT_TRUE(Ate([&] { return vistos_.size() == 1; }));
  sim_.LimparComandos();
  ASSERT_TRUE(sim_.InserirNota(2));  // 10.00, stacked at once, never reported
  ASSERT_TRUE(Ate([&] { return !sim_.Comandos().empty(); })) << log_.join(" | ").toStdString();
  ASSERT_EQ(sim_.Comandos(), std::vector<QByteArray>{H("3501")});
  const auto empilhar = Clock::now();

  ASSERT_TRUE(Ate([&] { return !ocorrencias.empty(); }, 3s)) << log_.join(" | ").toStdString();
  const auto espera = Clock::now() - empilhar;
  const auto prazo = TClock::ToReal(TNV31DeviceCashFlowBase::kPrazoNotaRecolhida);
  EXPECT_GE(espera, prazo - 50ms) << "the report had its time";
  EXPECT_LT(espera, prazo + 1s);
  EXPECT_EQ(threadOcorrencia, QCoreApplication::instance()->thread());
  ASSERT_EQ(ocorrencias.size(), 1u);
  EXPECT_EQ(ocorrencias[0].tipo, TCashFlowOcorrencia::Tipo::NotaNaoConfirmada);
  EXPECT_EQ(ocorrencias[0].referencia, "250101120020");
  EXPECT_EQ(ocorrencias[0].valor, R("10"));
  EXPECT_EQ(d_->ValorNotas(), TMoney()) << "a note not seen stacked is not money received";
  EXPECT_EQ(d_->ValorEscrow(), TMoney());
  EXPECT_EQ(d_->ValorRecebido(), R("1"));
  // Still in escrow, it is handed back.
  EXPECT_EQ(Comandos(2), (std::vector<QByteArray>{H("3501"), H("3500")}));
  EXPECT_TRUE(sim_.Aguardar([&] { return sim_.NotasDevolvidas() == 1; }, 3s));
  EXPECT_FALSE(sim_.NotaEmEscrow().has_value());
  Rodar(200ms);
  EXPECT_EQ(ocorrencias.size(), 1u);
  EXPECT_EQ(concluidos_, 0);
}

TEST_F(CashFlowDriverTest, StackReportedBehindABusyGuiThread_IsReadBeforeTheTimeLimitGivesTheNoteUp) {
  std::vector<TCashFlowOcorrencia> ocorrencias;
  d_->OnOcorrencia = [&](const TCashFlowOcorrencia& o) { ocorrencias.push_back(o); };
  d_->AceitaNota = true;
  d_->AutoRecolherNota = true;
  Ligar();
  sim_.SetReterEmpilhada(true);  // a slow validator: the report comes when the test lets it
  d_->SetValorAPagar(R("20"));
  d_->IniciarRecebimento();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.NoteiroLigado(); }, 3s));
  sim_.LimparComandos();
  ASSERT_TRUE(sim_.InserirNota(2));  // 10.00, sent to the stacker at once
  ASSERT_TRUE(Ate([&] { return !sim_.Comandos().empty(); })) << log_.join(" | ").toStdString();

  // The GUI thread stops handling events: the worker waits at its next hand-over, and the adapter's
  // lines pile up, the stacked report behind others, well within the time limit.
  std::this_thread::sleep_for(100ms);
  for (int i = 0; i < 3; ++i) sim_.EnviarLinha("30 09");
  ASSERT_TRUE(sim_.EnviarEmpilhadaRetida());
  std::this_thread::sleep_for(TClock::ToReal(TNV31DeviceCashFlowBase::kPrazoNotaRecolhida) + 500ms);

  ASSERT_TRUE(Ate([&] { return d_->ValorNotas() == R("10") || !ocorrencias.empty(); }))
      << log_.join(" | ").toStdString();
  Rodar(200ms);
  EXPECT_EQ(d_->ValorNotas(), R("10")) << "the report was there to be read";
  EXPECT_TRUE(ocorrencias.empty());
  EXPECT_EQ(sim_.Comandos(), std::vector<QByteArray>{H("3501")}) << "the note was not given up";
}

TEST_F(CashFlowDriverTest, StackedReports_MoneyOnlyWhenAStackCommandAskedForThem) {
  std::vector<TCashFlowOcorrencia> ocorrencias;
  d_->OnOcorrencia = [&](const TCashFlowOcorrencia& o) { ocorrencias.push_back(o); };
  Ligar();
  // The cash test page's way: the validator on, a note into escrow, the stack button.
  d_->AtivarNoteiro();
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.NoteiroLigado(); }, 3s));
  ASSERT_TRUE(sim_.InserirNota(1));
  ASSERT_TRUE(Ate([&] { return vistos_.size() == 1; }));
  d_->AceitarNota();
  ASSERT_TRUE(Ate([&] { return vistos_.size() == 2; }));
  EXPECT_EQ(vistos_[1].valor.Tipo, kNotaEmpilhada);
  EXPECT_TRUE(ocorrencias.empty()) << "the stack command asked for it";

  // The same line once more: no command waits for it.
  sim_.EnviarLinha("30 81 09");
  ASSERT_TRUE(Ate([&] { return !ocorrencias.empty(); })) << log_.join(" | ").toStdString();
  EXPECT_EQ(ocorrencias[0].tipo, TCashFlowOcorrencia::Tipo::NotaNaoSolicitada);
  EXPECT_EQ(ocorrencias[0].valor, R("5"));
  Rodar(100ms);
  EXPECT_EQ(sim_.MoedasPagas(), 0);
  EXPECT_EQ(ocorrencias.size(), 1u);
}

TEST_F(CashFlowDriverTest, Reconnect_SilentAdapter_PortOpenedAgainEveryTenEmptyReads) {
  Ligar();
  ASSERT_TRUE(Ate([&] { return aberturas_.size() >= 3; }));
  EXPECT_EQ(aberturas_[0], 0);
  EXPECT_EQ(aberturas_[1], 10);
  EXPECT_EQ(aberturas_[2], 20);

  // A line starts the count again.
  sim_.EnviarLinha("08 50 03");
  ASSERT_TRUE(Ate([&] { return !vistos_.empty(); }));
  const std::size_t depoisDaLinha = aberturas_.size();
  ASSERT_TRUE(Ate([&] { return aberturas_.size() > depoisDaLinha; }));
  EXPECT_EQ(aberturas_[depoisDaLinha], 10);
}

TEST_F(CashFlowDriverTest, Reconnect_AdapterUnpluggedAndPluggedBack_IsHeardAgain) {
  d_.reset();
  sim_.Stop();
  simConfig_.periodoOcioso = 15ms;  // a line nearly every cycle, as a working adapter talks
  sim_.Start(simConfig_);
  d_ = NovoDriver(sim_.Porta());
  Ligar();
  Rodar(400ms);
  EXPECT_EQ(aberturas_.size(), 1u) << "a talking adapter is never reopened";

  sim_.Desconectar();
  ASSERT_TRUE(Ate([&] { return log_.filter("Não foi possível abrir a porta").size() >= 2; }))
      << log_.join(" | ").toStdString();
  sim_.Reconectar();
  ASSERT_TRUE(Ate([&] { return aberturas_.size() == 2; }));
  d_->AtivarMoedeiro();  // the adapter came back with its acceptors off
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.MoedeiroLigado(); }, 3s));
  ASSERT_TRUE(sim_.InserirMoeda(4));
  const Visto v = ProximoEvento(0);
  EXPECT_EQ(v.valor, (TCashFlowValor{kMoedeiro, 4, kTubos, kMoeda, R("1")}));
  EXPECT_TRUE(d_->Conectado());
}

TEST_F(CashFlowDriverTest, SetPorta_WhileLinesArrive_ClosesTheLineAndOpensTheNewOneAfterTenEmptyReads) {
  d_.reset();
  sim_.Stop();
  simConfig_.periodoOcioso = 15ms;
  sim_.Start(simConfig_);
  TMdbAdapterSim outro;
  outro.Start(simConfig_);
  d_ = NovoDriver(sim_.Porta());
  Ligar();
  Rodar(100ms);
  d_->SetPorta(outro.Porta());
  ASSERT_TRUE(Ate([&] { return aberturas_.size() == 2; }));
  EXPECT_EQ(aberturas_[1], 10);
  EXPECT_TRUE(log_.contains("Porta " + outro.Porta() + " aberta"));
  d_->ResetNoteiro();
  EXPECT_TRUE(outro.AguardarComandos(1, 3s));
  EXPECT_TRUE(sim_.Comandos().empty());
}

TEST_F(CashFlowDriverTest, EmptyPort_EachCycleFailsWithItsMessageAtTheCyclePace) {
  d_->SetPorta("");
  d_->Start();
  const QString mensagem = "TNV31DeviceCashFlowMDB2RS232WaferLife.FPorta não foi informado.";
  ASSERT_TRUE(Ate([&] { return log_.count(mensagem) >= 3; }));
  Rodar(200ms);
  // About one failing cycle every 10 ms at this pace; a loop without a pause would log thousands.
  EXPECT_LT(log_.count(mensagem), 60);
  d_->SetPorta(sim_.Porta());
  ASSERT_TRUE(Ate([&] { return !aberturas_.empty(); }));
}

TEST_F(CashFlowDriverTest, ProcessarResposta_ValidatorIdle_MarksTheLineConnectedAndRaisesNothing) {
  ASSERT_FALSE(d_->Conectado());
  d_->ProcessarResposta("30 09");
  EXPECT_TRUE(d_->Conectado());
  EXPECT_TRUE(vistos_.empty());
}

TEST_F(CashFlowDriverTest, Log_SwitchAndBound) {
  // The fixture switched the log on once.
  d_->SetLog(true);
  EXPECT_EQ(d_->LinhasLog(), QStringList{"Log ligado"});
  d_->SetLog(false);
  EXPECT_EQ(d_->LinhasLog().last(), "Log desligado");
  d_->GravarLog("fora");
  EXPECT_FALSE(d_->LinhasLog().contains("fora"));

  d_->SetLog(true);
  for (int i = 0; i < Driver::kMaxLinhasLog + 5; ++i) d_->GravarLog(QString::number(i));
  const QStringList linhas = d_->LinhasLog();
  EXPECT_EQ(linhas.size(), Driver::kMaxLinhasLog);
  EXPECT_EQ(linhas.last(), QString::number(Driver::kMaxLinhasLog + 4));
}

TEST_F(CashFlowDriverTest, Release_WhileTheGuiThreadIsNotListening_DoesNotHang) {
  Ligar();
  std::this_thread::sleep_for(100ms);  // the worker now waits to hand a status event over
  const auto antes = Clock::now();
  d_.reset();
  EXPECT_LT(Clock::now() - antes, 1s);
}

}  // namespace
