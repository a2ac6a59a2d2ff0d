// The exit totem when the database blinks or stalls: board simulator on loopback, real decisions on
// the main connection, which reaches the Firebird car park through the fault proxy. The totem shows
// its error while the database is away (never "TICKET INVALIDO" for a paid ticket), within the time
// limit when it stalls, lets the car out as soon as the database answers again, and every opening of
// the gate has its exit recorded once.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "server/equipment/almitec/AlmitecDecisoesBanco.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h"
#include "tests/server/almitec/AlmitecBancoFixture.h"
#include "tests/server/support/DatabaseFaults.h"
#include "tools/sim/proxy/FaultProxy.h"

namespace almitec_banco {
namespace {

using access_fixture::MovtoRow;
using Totem = TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1;
using ProxyMode = FaultProxy::Mode;

constexpr int kLimiteMs = 1500;
/// A new session waits briefly for a database that just failed to answer.
constexpr int kSondaMs = 300;
constexpr int kFolgaMs = 1000;
constexpr int kRecuperacaoMs = 2000;
constexpr int kRele = 1;

const Linhas kAproxime{"APROX. O TICKET ", "   DO LEITOR    "};
const Linhas kValidandoTicket{"   AGUARDA...   ", "VALIDANDO TICKET"};
const Linhas kSaidaLiberada{" SAIDA LIBERADA ", "  VOLTE SEMPRE  "};
const Linhas kErroInterno{"ERRO: InternalEx", "ecute"};

class TotemSaidaBanco : public Totem {
 public:
  TotemSaidaBanco() : Totem(std::make_unique<TZVRAlmitecSaidaDecisoesBanco>()) {}
  using Totem::Processar;
};

/// What one ticket read came to: the displays, the time to the first answer after "VALIDANDO".
struct Leitura {
  std::vector<Linhas> displays;
  qint64 ms = -1;
  bool Liberada() const { return displays.size() > 1 && displays[1] == kSaidaLiberada; }
};

class AlmitecBancoInstavel : public AlmitecBancoFixture {
 protected:
  void SetUp() override {
    AlmitecBancoFixture::SetUp();
    proxy_.Start("127.0.0.1", 3050);
    principal_ = std::make_unique<TVekDBConnection>(dbtFirebird);
    principal_->LoadConfig(base_->db.ConfigText(proxy_.Port()) + "Timeout=" + QString::number(kLimiteMs / 1000.0) +
                           "\n");
    principal_->Connect();
    base_->app->Conexao = principal_.get();
    IniciarPlaca({});
    Parametro("NU_PERIFERICO_ROTATIVO", 0);
    Parametro("TP_LEITORAACESSO", 2);
    Parametro("NU_PERIFERICO_CREDENCIADO", 1);
    Parametro("NU_RELE_ROTATIVO", kRele);
    totem_ = Criar<TotemSaidaBanco>();
    // No debug rows: each would wait on the stalled database before the read is decided, and a read
    // held up that long (in the test clock's pace) is dropped as too old to answer.
    totem_->FDebug = false;
    // The first pass connects the links and shows the prompt.
    totem_->Processar();
    EXPECT_TRUE(sim_.Aguardar([&] { return sim_.DisplayAtual() == kAproxime; }, 2s));
  }
  void TearDown() override {
    totem_.reset();
    base_->app->Conexao = &base_->Conn();
    principal_.reset();
    proxy_.Stop();
    AlmitecBancoFixture::TearDown();
  }

  /// A ticket paid a minute ago, its car still inside.
  static QString Pago(const QString& ticket) {
    const TDateTime agora = base_->Now();
    return base_->AddMovto({.numero = ticket, .entrada = agora.AddMinutes(-60), .liberado = agora.AddMinutes(-1)});
  }

  /// Presents the ticket at the barcode reader and runs the totem's passes until it prompts again.
  Leitura Ler(const QString& ticket) {
    sim_.Limpar();
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_TRUE(sim_.EnviarTCP(0, ticket.toLatin1() + "\r"));
    Leitura l;
    for (int i = 0; i < 50; ++i) {
      totem_->Processar();
      l.displays = sim_.Displays();
      if (l.ms < 0 && l.displays.size() > 1) l.ms = relogio.elapsed();
      if (l.displays.size() > 1 && l.displays.back() == kAproxime) break;
    }
    if (l.Liberada()) ++liberacoes_;
    comutacoes_ += static_cast<int>(Reles().size());
    return l;
  }

  /// Every opening of the gate has its exit recorded, once.
  void ConferirLinhas() {
    EXPECT_EQ(comutacoes_, 2 * liberacoes_) << "one pulse (on, off) per opening";
    EXPECT_EQ(base_->Scalar("select count(*) from VUVAV_MOVTO where DH_SAIDA is not null").toInt(), liberacoes_);
  }

  FaultProxy proxy_;
  std::unique_ptr<TVekDBConnection> principal_;
  std::unique_ptr<TotemSaidaBanco> totem_;
  int liberacoes_ = 0;
  int comutacoes_ = 0;  // relay switches seen
};

TEST_P(AlmitecBancoInstavel, AResetIsNoticedByNobodyAndAnOutageShowsTheErrorUntilTheDatabaseIsBack) {
  int n = 0;
  for (const DatabaseFault& c : DatabaseBlinks()) {
    SCOPED_TRACE(c.nome);
    const QString primeiro = QString::number(240307090500 + 10 * ++n);
    const QString segundo = QString::number(240307090501 + 10 * n);
    Pago(primeiro);
    const QString movto = Pago(segundo);
    ASSERT_TRUE(Ler(primeiro).Liberada());
    c.aplicar(proxy_);
    if (c.foraDoAr) {
      // A paid ticket while the database is away: the totem's error, the car still inside.
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Ler(segundo).displays, (std::vector<Linhas>{kValidandoTicket, kErroInterno, kAproxime}));
      }
      EXPECT_TRUE(base_->Movto(movto, "DH_SAIDA").isEmpty());
      proxy_.SetMode(ProxyMode::Pass);
    }
    const Leitura l = Ler(segundo);
    EXPECT_TRUE(l.Liberada()) << (l.displays.size() > 1 ? l.displays[1].superior.toStdString() : "");
    EXPECT_LT(l.ms, kRecuperacaoMs);
    EXPECT_FALSE(base_->Movto(movto, "DH_SAIDA").isEmpty());
  }
  ConferirLinhas();
}

TEST_P(AlmitecBancoInstavel, AStalledDatabaseGivesTheErrorWithinTheLimit) {
  const QString ticket = "240307090599";
  const QString movto = Pago(ticket);
  ASSERT_TRUE(Ler("240307090598").displays.size() > 1);  // a first read, so the main connection has its session
  proxy_.SetMode(ProxyMode::BlackHole);
  // The lookup is cut at the limit; the log line after it gets a brief chance to reach the database.
  Leitura l = Ler(ticket);
  EXPECT_EQ(l.displays, (std::vector<Linhas>{kValidandoTicket, kErroInterno, kAproxime}));
  EXPECT_GE(l.ms, kLimiteMs);
  EXPECT_LT(l.ms, kLimiteMs + kSondaMs + kFolgaMs);
  // While the database stalls, later reads no longer wait for it.
  l = Ler(ticket);
  EXPECT_EQ(l.displays, (std::vector<Linhas>{kValidandoTicket, kErroInterno, kAproxime}));
  EXPECT_LT(l.ms, kSondaMs + kFolgaMs);
  proxy_.SetMode(ProxyMode::Pass);
  l = Ler(ticket);
  EXPECT_TRUE(l.Liberada());
  EXPECT_LT(l.ms, kRecuperacaoMs);
  EXPECT_FALSE(base_->Movto(movto, "DH_SAIDA").isEmpty());
  ConferirLinhas();
}

}  // namespace
// The faults are played by a proxy in front of the Firebird server.
INSTANTIATE_TEST_SUITE_P(Firebird, AlmitecBancoInstavel, testing::Values(TestDatabase::Kind::Firebird),
                         DatabaseKindName);

}  // namespace almitec_banco
