// Floods at a Henry gate: garbage on the controller link, peers the command port refuses, more reads
// than the gate can decide, a read held up behind a decision that waits on the database. The gate
// answers its fresh reads in time, never answers a read that waited more than 5 s, writes a few log
// rows instead of one per fault, and records exactly the passages it released.

#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>

#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"
#include "tests/server/henry/DecisaoFixture.h"
#include "tests/server/support/LogContagem.h"

namespace decisao {
namespace {

using Clock = std::chrono::steady_clock;

/// Bytes no controller would send, the same in every run.
QByteArray Lixo(qsizetype tamanho) {
  QByteArray bytes;
  bytes.reserve(tamanho);
  quint32 x = 20240512;
  for (qsizetype i = 0; i < tamanho; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes.append(static_cast<char>(x >> 24));
  }
  return bytes;
}

QByteArray Leitura(const QString& numero, int leitora = 3) {
  return henry::EncodeFrame(henry::TextoParaBytes(
      HenrySimulator::RequestText(kIndice, henry::kTipoAcesso, numero, kHoraEquipamento, leitora)));
}

quint16 PortaLivre() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class DecisaoEnxurradaTest : public DecisaoTest {
 protected:
  /// Log rows that contain `trecho`.
  static QStringList LinhasCom(const QString& trecho) { return Logs().filter(trecho); }
  /// The faults that the log rows containing `trecho` stand for.
  static qint64 OcorrenciasEm(const QString& trecho) { return OcorrenciasNasLinhas(LinhasCom(trecho)); }
  int Liberacoes() const {
    const auto got = sim_.ReceivedFrames();
    return static_cast<int>(
        std::count_if(got.begin(), got.end(), [](const auto& r) { return r.kind == Kind::Release; }));
  }
  /// Releases the controller got, with the moment each came, in order.
  struct Registro {
    std::mutex mutex;
    std::vector<std::pair<QString, Clock::time_point>> liberacoes;
    std::map<QByteArray, Clock::time_point> enviados;
  };
  std::function<void(const HenrySimulator::Received&)> RegistrarLiberacoes() {
    return [this](const HenrySimulator::Received& r) {
      if (r.kind != Kind::Release) return;
      std::lock_guard<std::mutex> lock(registro_.mutex);
      registro_.liberacoes.emplace_back(r.text, Clock::now());
    };
  }
  void RegistrarEnvios() {
    sim_.OnSent = [this](const QByteArray& bytes) {
      std::lock_guard<std::mutex> lock(registro_.mutex);
      registro_.enviados.emplace(bytes, Clock::now());
    };
  }
  void TearDown() override {
    DecisaoTest::TearDown();
    sim_.OnSent = nullptr;
  }

  Registro registro_;
};

TEST_P(DecisaoEnxurradaTest, GarbageOnTheLink_NextReadAnsweredWithinASecond_AFewRows) {
  TClock::SetScale(1.0);  // the second is a real one
  RegistrarEnvios();
  Iniciar({.modelo = 1}, RegistrarLiberacoes());
  ASSERT_FALSE(HasFatalFailure());
  const QString ticket = "880000077001";
  const QByteArray leitura = Leitura(ticket);
  // 250 KB of garbage, then the gate's next valid read once the garbage has gone out.
  sim_.SendRaw({Lixo(250 * 1024), leitura}, 200ms);
  ASSERT_TRUE(Eventually([&] { return Liberacoes() == 1 && worker_->Concluidas() == 1; }, 10s));
  {
    std::lock_guard<std::mutex> lock(registro_.mutex);
    ASSERT_EQ(registro_.enviados.count(leitura), 1u);
    EXPECT_LT(registro_.liberacoes.front().second - registro_.enviados[leitura], 1s);
  }
  // At most one row of each kind of invalid frame within the 10 s.
  const int linhas = LinhasCom("Quadro inválido recebido do equipamento").size();
  EXPECT_GE(linhas, 1);
  EXPECT_LE(linhas, 4) << Logs().join("\n|").toStdString();
  EXPECT_EQ(Movtos(), 1);
  EXPECT_EQ(MovtosAbertos(ticket), 1);
  EXPECT_EQ(sim_.Connections(), 1);

  // Once the interval has passed, what was held back is written with its count.
  TClock::SetScale(0.01);
  EXPECT_TRUE(Eventually([] { return !LinhasCom("ocorrências não registradas").isEmpty(); }, 5s))
      << Logs().join("\n|").toStdString();
  EXPECT_EQ(Liberacoes(), 1);
  EXPECT_EQ(Movtos(), 1);
}

TEST_P(DecisaoEnxurradaTest, RefusedPeersFlood_FewRowsThatCountThemAll_GateServed) {
  const quint16 porta = PortaLivre();
  Iniciar({.modelo = 1, .portaComando = porta, .ipsComando = "127.0.0.2"});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Eventually([&] { return worker_->ServidorComando()->Active(); }, 5s));
  constexpr int kRecusas = 300;
  const auto inicio = Clock::now();
  for (int i = 0; i < kRecusas; ++i) {
    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, porta);
    ASSERT_TRUE(cliente.waitForConnected(2000)) << i;
    cliente.write("ACS-LIBERAR\r\n");
    cliente.waitForBytesWritten(1000);
    cliente.abort();
  }
  // One row when the flood starts, then at most one per interval (10 s nominal) while it lasts.
  const double intervalos = std::chrono::duration<double>(Clock::now() - inicio).count() / (10 * TClock::Scale());
  const auto maxLinhas = static_cast<qsizetype>(2 + std::ceil(intervalos));
  // The gate is served during and after the flood.
  ConferirResposta(Enviar("880000077002", 3, 1), Liberacao());

  const QString recusa = QStringLiteral("Porta de comando %1: conexão recusada de 127.0.0.1").arg(porta);
  // Every refusal is accounted for once the rows held back have been written (10 s nominal: 1 s).
  EXPECT_TRUE(Eventually([&] { return OcorrenciasEm(recusa) == kRecusas; }, 10s)) << OcorrenciasEm(recusa) << "\n"
                                                                                  << Logs().join("\n|").toStdString();
  EXPECT_LE(LinhasCom(recusa).size(), maxLinhas);
  EXPECT_EQ(Liberacoes(), 1);  // no refused peer's command reached the controller
  EXPECT_EQ(Movtos(), 1);
}

TEST_P(DecisaoEnxurradaTest, ReadHeldUpBehindADecisionWaitingOnTheDatabase_NotDecidedNotAnswered) {
  // 5 s nominal take 0.5 s: the row is held for 1.5 s.
  const TDateTime agora = db_->Now();
  const QString a = NovoTicket(), b = NovoTicket(), c = NovoTicket();
  QString movto[3];
  int i = 0;
  for (const QString& numero : {a, b, c}) {
    movto[i++] = db_->AddMovto({.numero = numero, .entrada = agora.AddMinutes(-30), .liberado = agora});
  }
  Iniciar({.modelo = 2}, RegistrarLiberacoes());
  ASSERT_FALSE(HasFatalFailure());

  // Another transaction holds the row of A's movement: A's exit waits for it.
  auto tr = db_->Conn().NewTransaction();
  tr->StartTransaction();
  auto trava = db_->Conn().NewQuery("update VUVAV_MOVTO set FL_TOLERANCIA = FL_TOLERANCIA where ID = :ID", tr.get());
  trava->Options = {};
  trava->ParamByName("ID").SetValue(movto[0].toLongLong());
  trava->ExecSQL();

  sim_.SendRaw({Leitura(a)});
  std::this_thread::sleep_for(200ms);
  sim_.SendRaw({Leitura(b)});  // arrives while A's decision waits
  std::this_thread::sleep_for(1300ms);
  tr->Rollback();

  // A was decided in time and is released once the row is free; B waited far more than 5 s.
  ASSERT_TRUE(Eventually([&] { return Liberacoes() == 1; }, 10s));
  EXPECT_TRUE(Eventually([] { return !LinhasCom("descartadas sem resposta").isEmpty(); }, 5s));
  const QStringList descartes = LinhasCom("descartadas sem resposta");
  ASSERT_EQ(descartes.size(), 1) << Logs().join("\n|").toStdString();
  EXPECT_TRUE(descartes[0].startsWith("1 leituras do equipamento " + worker_->FDescricao))
      << descartes[0].toStdString();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Liberacoes(), 1);
  const auto got = sim_.ReceivedFrames();
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& r) { return r.kind == Kind::Message; }), 0)
      << "B got an answer";

  // The gate goes on: a fresh read is served.
  ConferirResposta(Enviar(c, 3, 1), Liberacao());
  EXPECT_TRUE(Saiu(movto[0]));
  EXPECT_TRUE(EstaAberto(movto[1]));
  EXPECT_TRUE(Saiu(movto[2]));
  EXPECT_EQ(Liberacoes(), 2);
  EXPECT_EQ(Contar("select count(*) from VUVAV_MOVTO where DH_SAIDA is not null"), 2);
}

TEST_P(DecisaoEnxurradaTest, FloodOfReads_NoneAnsweredPastFiveSeconds_FreshReadAtOnce) {
  TClock::SetScale(1.0);
  RegistrarEnvios();
  Iniciar({.modelo = 1}, RegistrarLiberacoes());
  ASSERT_FALSE(HasFatalFailure());
  // 3000 reads at once, each a ticket of its own.
  QByteArray enxurrada;
  for (int i = 0; i < 3000; ++i) enxurrada += Leitura(QString::number(880000100000LL + i));
  sim_.SendRaw({enxurrada});
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lock(registro_.mutex);
    return registro_.enviados.count(enxurrada) == 1;
  }));
  Clock::time_point enviada;
  {
    std::lock_guard<std::mutex> lock(registro_.mutex);
    enviada = registro_.enviados[enxurrada];
  }
  // Past the 5 s the flood is dropped; a fresh read then goes straight through.
  std::this_thread::sleep_for(6s);
  const int liberadasNaEnxurrada = Liberacoes();
  const QString fresca = "880000077003";
  const QByteArray leitura = Leitura(fresca);
  sim_.SendRaw({leitura});
  // Every read decided was released, and its passage committed.
  ASSERT_TRUE(Eventually(
      [&] { return Liberacoes() == liberadasNaEnxurrada + 1 && worker_->Concluidas() == liberadasNaEnxurrada + 1; },
      5s));
  std::lock_guard<std::mutex> lock(registro_.mutex);
  EXPECT_LT(registro_.liberacoes.back().second - registro_.enviados[leitura], 1s);
  EXPECT_TRUE(registro_.liberacoes.back().first.startsWith(kIndice));
  // No read of the flood was released after it had waited 5 s (a decision takes far less than 1 s).
  for (size_t k = 0; k + 1 < registro_.liberacoes.size(); ++k) {
    EXPECT_LT(registro_.liberacoes[k].second - enviada, 6s) << k;
  }
  EXPECT_GT(liberadasNaEnxurrada, 0);
  EXPECT_LT(liberadasNaEnxurrada, 3000);
  // Rows equal releases, each ticket once.
  EXPECT_EQ(Movtos(), liberadasNaEnxurrada + 1);
  EXPECT_EQ(Contar("select count(distinct NU_SMARTCARD) from VUVAV_MOVTO"), liberadasNaEnxurrada + 1);
  EXPECT_FALSE(LinhasCom("descartadas sem resposta").isEmpty());
  EXPECT_EQ(sim_.Connections(), 1);
}

// Floods are about the device side; one database kind is enough to show them.
INSTANTIATE_TEST_SUITE_P(Firebird, DecisaoEnxurradaTest, testing::Values(TestDatabase::Kind::Firebird),
                         DatabaseKindName);

}  // namespace
}  // namespace decisao
