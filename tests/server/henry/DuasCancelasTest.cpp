// Two Henry gates on one database under a steady load, on every kind: an entry controller and an
// exit controller, each reading a ticket every 200 ms for 30 s, served by the real workers. Every
// read is answered within 1 s, every release has its movement and its log row, and nothing reports
// a locked database.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/equipment/henry/HenryMessages.h"
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"
#include "tests/domain/AccessFixture.h"
#include "tests/support/DatabaseKinds.h"
#include "tools/sim/henry/HenrySimulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Received = HenrySimulator::Received;

constexpr auto kIntervalo = 200ms;
constexpr auto kDuracao = 30s;
constexpr double kRespostaMaximaMs = 1000;
constexpr int kLeituras = static_cast<int>(kDuracao / kIntervalo);

/// One controller with its worker; the k-th answer it gets answers its k-th read (a worker serves
/// one request at a time).
struct Cancela {
  int modelo = 1;
  HenrySimulator sim;
  TBRX_ThreadPtr<TZVREquipServiceHenry8x> worker;

  std::mutex mutex;
  std::deque<Clock::time_point> enviadas;
  std::vector<double> esperasMs;
  int liberacoes = 0;
  QStringList mensagens;

  void AoEnviar(const QByteArray& bytes) {
    if (!bytes.contains(henry::kTipoAcesso.toLatin1() + "]")) return;
    std::lock_guard lock(mutex);
    enviadas.push_back(Clock::now());
  }
  void AoReceber(const Received& r) {
    if (r.kind != Received::Kind::Release && r.kind != Received::Kind::Message) return;
    std::lock_guard lock(mutex);
    if (enviadas.empty()) return;
    esperasMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - enviadas.front()).count());
    enviadas.pop_front();
    if (r.kind == Received::Kind::Release) ++liberacoes;
    else mensagens << r.message;
  }
  int Respondidas() {
    std::lock_guard lock(mutex);
    return static_cast<int>(esperasMs.size());
  }
};

double Percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

class DuasCancelasTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    base_ = std::make_unique<access_fixture::AccessDatabase>("duas_cancelas", GetParam());
    base_->SeedStandard();
  }

  /// The exit gate's tickets: cars inside, paid and released for the next two hours.
  QStringList TicketsPagos() {
    QStringList tickets;
    const TDateTime agora = base_->Now();
    for (int k = 0; k < kLeituras; ++k) {
      tickets << QStringLiteral("25%1").arg(k, 10, 10, QChar('0'));
      base_->AddMovto({.numero = tickets.back(), .entrada = agora.AddMinutes(-30), .liberado = agora.AddMinutes(120)});
    }
    return tickets;
  }

  /// Starts the controller's simulator and its worker as the supervisor does, and waits until the
  /// worker has connected (its clock set arrived).
  void Ligar(Cancela& c, qint64 id) {
    c.sim.OnSent = [&c](const QByteArray& b) { c.AoEnviar(b); };
    c.sim.OnReceived = [&c](const Received& r) { c.AoReceber(r); };
    const quint16 porta = c.sim.Start(0);
    for (const auto& [chave, valor] : std::vector<std::pair<QString, int>>{
             {"TP_EXPEDIDORACESSO", 2}, {"NU_LEITORAACESSO", 3}, {"NU_LEITORACREDENCIADO", 4}, {"NU_PORTA", porta}}) {
      base_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                    {{"ACS_EQUIP_ID", id}, {"MM_PARAM", chave}, {"PR_INT", valor}});
    }
    base_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", id}, {"MM_PARAM", "NU_IPEQUIPAMENTO"}, {"PR_CHAR_100", "127.0.0.1"}});
    c.worker = TBRX_Thread::New<TZVREquipServiceHenry8x>(true);
    c.worker->SetID(id);
    c.worker->FDescricao = QStringLiteral("Cancela %1").arg(id);
    c.worker->FModelo = c.modelo;
    c.worker->CarregarParametros();
    c.worker->Start();
    ASSERT_TRUE(c.sim.WaitForReceived([](const Received& r) { return r.kind == Received::Kind::Clock; }, 10s));
  }

  int Contar(const QString& sql, const QString& prefixo) {
    return base_->Scalar(sql, {{"P", prefixo + "%"}}).toInt();
  }

  std::unique_ptr<access_fixture::AccessDatabase> base_;
};

TEST_P(DuasCancelasTest, EntryAndExitEvery200msFor30s_EveryReadAnsweredWithinOneSecond) {
  const QStringList saidas = TicketsPagos();
  Cancela entrada, saida;
  entrada.modelo = 1;
  saida.modelo = 2;
  Ligar(entrada, 301);
  Ligar(saida, 302);
  if (HasFatalFailure()) return;

  testing::internal::CaptureStderr();
  const auto inicio = Clock::now();
  for (int k = 0; k < kLeituras; ++k) {
    std::this_thread::sleep_until(inicio + k * kIntervalo);
    entrada.sim.SendRequest("01", henry::kTipoAcesso, QStringLiteral("88%1").arg(k, 10, 10, QChar('0')),
                            QStringLiteral("12/05/2024 10:20:30"), 3);
    // The exit reads half an interval later, so that the two gates' requests interleave.
    std::this_thread::sleep_until(inicio + k * kIntervalo + kIntervalo / 2);
    saida.sim.SendRequest("01", henry::kTipoAcesso, saidas[k], QStringLiteral("12/05/2024 10:20:30"), 3);
  }
  const auto limite = Clock::now() + 5s;
  while ((entrada.Respondidas() < kLeituras || saida.Respondidas() < kLeituras) && Clock::now() < limite)
    std::this_thread::sleep_for(10ms);
  // Stopping the workers lets each finish and commit the request in hand, and write its log rows.
  entrada.worker.reset();
  saida.worker.reset();
  const std::string erros = testing::internal::GetCapturedStderr();

  for (Cancela* c : {&entrada, &saida}) {
    SCOPED_TRACE(c->modelo == 1 ? "entry gate" : "exit gate");
    std::lock_guard lock(c->mutex);
    EXPECT_EQ(static_cast<int>(c->esperasMs.size()), kLeituras) << "reads left unanswered";
    EXPECT_EQ(c->liberacoes, kLeituras) << c->mensagens.join(" | ").toStdString();
    const double maxima = c->esperasMs.empty() ? 0 : *std::max_element(c->esperasMs.begin(), c->esperasMs.end());
    EXPECT_LT(maxima, kRespostaMaximaMs);
    std::printf("%s gate, %s: %zu reads answered, waits median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                c->modelo == 1 ? "entry" : "exit", DatabaseKindName({GetParam(), 0}).c_str(), c->esperasMs.size(),
                Percentil(c->esperasMs, 0.5), Percentil(c->esperasMs, 0.99), maxima);
  }
  // Releases equal movements: one entry per entry release, one exit per exit release.
  EXPECT_EQ(Contar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD like :P", "88"), entrada.liberacoes);
  EXPECT_EQ(Contar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD like :P and DH_SAIDA is not null", "25"),
            saida.liberacoes);
  // No log row lost: one per release, and no failure logged.
  EXPECT_EQ(Contar("select count(*) from SYS_LOG where TX_LOG like :P", "Acesso liberado: "),
            entrada.liberacoes + saida.liberacoes);
  EXPECT_EQ(Contar("select count(*) from SYS_LOG where TX_LOG like :P", "Erro%"), 0);
  EXPECT_EQ(erros.find("locked"), std::string::npos) << erros;
  EXPECT_EQ(erros.find("not stored"), std::string::npos) << erros;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DuasCancelasTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
