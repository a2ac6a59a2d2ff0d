// The exit totem end to end: board simulator on loopback, real decisions on a seeded car park of
// each kind. Each case presents one ticket or card and checks the display, the alert signals, the relays
// and the rows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "server/equipment/almitec/AlmitecDecisoesBanco.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h"
#include "tests/server/almitec/AlmitecBancoFixture.h"
#include "tests/server/support/LogContagem.h"

namespace almitec_banco {
namespace {

using access_fixture::Credential;
using access_fixture::MovtoRow;

using Totem = TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1;

// Handed to NU_RELE_ROTATIVO and NU_RELE_CRED in Ligar, and expected in the pulses below.
constexpr int kReleRotativo = 1;
constexpr int kReleCredenciado = 2;

const Linhas kAproxime{"APROX. O TICKET ", "   DO LEITOR    "};
const Linhas kValidandoTicket{"   AGUARDA...   ", "VALIDANDO TICKET"};
const Linhas kValidandoCartao{"   AGUARDA...   ", "VALIDANDO CARTAO"};
const Linhas kSaidaLiberada{" SAIDA LIBERADA ", "  VOLTE SEMPRE  "};
const Linhas kLiberado{"ACESSO LIBERADO", ""};
// The error text is cut into two 16-character display lines.
const Linhas kErroRotativo{"ERRO: validarRot", "ativo"};
const Linhas kErroInterno{"ERRO: InternalEx", "ecute"};
const Linhas kSemMensagem{"ERRO: SEM MSG", ""};

class TotemSaidaBanco : public Totem {
 public:
  // Uses the database-backed decisions, so each case reads and writes real rows on the fixture's
  // database.
  TotemSaidaBanco() : Totem(std::make_unique<TZVRAlmitecSaidaDecisoesBanco>()) {}
  using Totem::Processar;
};

class AlmitecTotemSaidaBanco : public AlmitecBancoFixture {
 protected:
  void Semear() override {
    // A credential whose binding is inactive, read as "inactive credential" in Cases.
    credInativa_ = base_->AddCredential({.numero = "3000000004", .vinculoAtivo = false});
    // A card whose first binding is blocked (situation 3) and whose second is active.
    bloqueado_ = base_->AddCredential({.numero = "3000000005"});
    // Sets the first binding's smartcard row to situation 3.
    base_->Exec("update ACS_CRED_SMARTCARD set GEN_SITUACAO_ID = 3 where ID = :ID",
                {{"ID", bloqueado_.credSmartcardID.toLongLong()}});
    // A second, active binding on the same smartcard, so the card has one blocked binding and one
    // active binding.
    base_->AddCredential({.numero = "3000000005", .smartcardID = bloqueado_.smartcardID});
    semEntrada_ = base_->AddCredential({.numero = "3000000006"});
    // Both use fca 2. A balance of -1 is refused with SEM CREDITO, and a balance of 0 is let out.
    semCredito_ = base_->AddCredential({.numero = "3000000007", .fca = 2, .saldo = -1});
    comCredito_ = base_->AddCredential({.numero = "3000000008", .fca = 2, .saldo = 0});
  }

  /// Tickets on link 01 (barcode reader, or a card reader when `leitoraRotativo` is 0), credential
  /// cards on link 02; the prompt shown and the simulator's record emptied.
  std::unique_ptr<TotemSaidaBanco> Ligar(int leitoraRotativo) {
    // The board starts with the simulator's default configuration.
    IniciarPlaca({});
    // Tickets are read on link 0 and credential cards on link 1, with reader type 1 for
    // credentials.
    Parametro("NU_PERIFERICO_ROTATIVO", 0);
    Parametro("TP_LEITORAACESSO", leitoraRotativo);
    Parametro("NU_PERIFERICO_CREDENCIADO", 1);
    Parametro("TP_LEITORA_CREDENCIADO", 1);
    Parametro("NU_RELE_ROTATIVO", kReleRotativo);
    Parametro("NU_RELE_CRED", kReleCredenciado);
    auto totem = Criar<TotemSaidaBanco>();
    // The first pass opens the links and shows the prompt. Limpar then leaves each case's display
    // list starting with its own first screen.
    totem->Processar();
    EXPECT_TRUE(sim_.Aguardar([&] { return sim_.DisplayAtual() == kAproxime; }, 2s));
    sim_.Limpar();
    return totem;
  }

  // Static members, so the credentials seeded by Semear are shared by every fixture instance of
  // the suite.
  static inline Credential credInativa_, bloqueado_, semEntrada_, semCredito_, comCredito_;
};

TEST_P(AlmitecTotemSaidaBanco, Cases) {
  // Saiu means the exit was written. Aberto means there is still no exit and the access status is
  // 1. Inalterado means DH_SAIDA equals its value before the run.
  enum class Estado { Aberto, Saiu, Inalterado };
  struct Caso {
    const char* nome;
    int periferico = 0;  // link the read arrives on
    QString leitura{};   // what the reader sends (before its carriage return)
    int leitoraRotativo = 2;
    std::function<QString()> preparar{};  // rows of the case; returns the movement it looks at
    Falha falha = Falha::Nenhuma;
    const char* log = nullptr;  // the failure's log line (the device's FL_DEBUG is set)
    // What the case must show.
    std::vector<Linhas> displays{};
    std::vector<Rele> reles{};
    int sinais = 0;
    Estado movto = Estado::Inalterado;
    const Credential* ultimoAcesso = nullptr;  // the customer whose last access is written
  };
  const QString kTicket = "240307090502";
  // Builds a preparer that inserts a movement that entered 60 minutes ago. When liberado is true,
  // the release time is liberadoMin minutes from now, so -4 is 4 minutes ago, inside the 5-minute
  // tolerance, and -6 is outside it. When saiu is true, the exit time is 1 minute ago. The
  // preparer returns the row's id.
  const auto movto = [&](const QString& numero, int liberadoMin, bool saiu = false, bool liberado = true) {
    return [=] {
      const TDateTime agora = base_->Now();
      MovtoRow m{.numero = numero, .entrada = agora.AddMinutes(-60)};
      if (liberado) m.liberado = agora.AddMinutes(liberadoMin);
      if (saiu) m.saida = agora.AddMinutes(-1);
      return base_->AddMovto(m);
    };
  };
  const std::vector<Rele> kPulsoRotativo{{kReleRotativo, true}, {kReleRotativo, false}};
  const std::vector<Rele> kPulsoCredenciado{{kReleCredenciado, true}, {kReleCredenciado, false}};
  // The card number of the seed's valid credential.
  const QString cartao = seed_.cartaoNumero;
  const Caso casos[] = {
      // ---- tickets at the barcode reader (exit tolerance 5 minutes)
      {.nome = "paid ticket within the tolerance",
       .leitura = kTicket,
       .preparar = movto(kTicket, -4),
       .displays = {kValidandoTicket, kSaidaLiberada, kLiberado, kAproxime},
       .reles = kPulsoRotativo,
       .movto = Estado::Saiu},
      {.nome = "paid ticket past the tolerance",
       .leitura = kTicket,
       .preparar = movto(kTicket, -6),
       .displays = {kValidandoTicket, {"Valide o ticket", ""}, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
      {.nome = "ticket never paid",
       .leitura = kTicket,
       .preparar = movto(kTicket, 0, false, false),
       .displays = {kValidandoTicket, {"Valide o ticket", ""}, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
      {.nome = "unknown ticket",
       .leitura = kTicket,
       .displays = {kValidandoTicket, {"TICKET INVALIDO", ""}, kAproxime},
       .sinais = 6},
      {.nome = "ticket already out",
       .leitura = kTicket,
       .preparar = movto(kTicket, -2, true),
       .displays = {kValidandoTicket, {"TICKET INVALIDO", ""}, kAproxime},
       .sinais = 6,
       .movto = Estado::Inalterado},
      {.nome = "exit cannot be recorded",
       .leitura = kTicket,
       .preparar = movto(kTicket, -1),
       .falha = Falha::AoAtualizarMovto,
       .log = "falha provocada pelo teste",
       .displays = {kValidandoTicket, kSaidaLiberada, kErroRotativo},
       .movto = Estado::Aberto},
      // ---- cards at a pay-per-use card reader
      {.nome = "paid card at the pay-per-use reader",
       .leitura = Hex("500"),
       .leitoraRotativo = 0,
       .preparar = movto("500", 0),
       .displays = {kValidandoCartao, kSaidaLiberada, kLiberado, kAproxime},
       .reles = kPulsoRotativo,
       .movto = Estado::Saiu},
      {.nome = "unpaid card at the pay-per-use reader",
       .leitura = Hex("500"),
       .leitoraRotativo = 0,
       .preparar = movto("500", 0, false, false),
       .displays = {kValidandoCartao, {QString::fromUtf8("Valide o cartão"), ""}, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
      // ---- credential cards
      {.nome = "valid credential",
       .periferico = 1,
       .leitura = Hex(cartao),
       .preparar = movto(cartao, -600, false, false),
       .displays = {kLiberado, kAproxime},
       .reles = kPulsoCredenciado,
       .movto = Estado::Saiu,
       .ultimoAcesso = &seed_.cartao},
      {.nome = "balance credential with a balance of 0",
       .periferico = 1,
       .leitura = Hex("3000000008"),
       .preparar = movto("3000000008", 0, false, false),
       .displays = {kLiberado, kAproxime},
       .reles = kPulsoCredenciado,
       .movto = Estado::Saiu,
       .ultimoAcesso = &comCredito_},
      {.nome = "unknown card",
       .periferico = 1,
       .leitura = Hex("3000000099"),
       .displays = {{"CARTAO INVALIDO", ""}, kAproxime},
       .sinais = 6},
      {.nome = "inactive credential",
       .periferico = 1,
       .leitura = Hex("3000000004"),
       .preparar = movto("3000000004", 0, false, false),
       .displays = {{"CARTAO CRED. INA", "TIVO"}, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
      {.nome = "blocked credential",
       .periferico = 1,
       .leitura = Hex("3000000005"),
       .preparar = movto("3000000005", 0, false, false),
       .displays = {kSemMensagem, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
      {.nome = "credential without entry",
       .periferico = 1,
       .leitura = Hex("3000000006"),
       .displays = {{"SEM ENTRADA", ""}, kAproxime},
       .sinais = 6},
      {.nome = "credential without credit",
       .periferico = 1,
       .leitura = Hex("3000000007"),
       .preparar = movto("3000000007", 0, false, false),
       .displays = {{"SEM CREDITO", ""}, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
      {.nome = "credential exit cannot be committed",
       .periferico = 1,
       .leitura = Hex(cartao),
       .preparar = movto(cartao, 0, false, false),
       .falha = Falha::AoConfirmarMovto,
       .log = "ERRO LIBERAR CREDENCIADO",
       .displays = {kErroInterno, kAproxime},
       .sinais = 6,
       .movto = Estado::Aberto},
  };

  for (const Caso& c : casos) {
    // A case whose failure cannot be provoked on this database kind is skipped.
    if (!PodeProvocar(c.falha)) continue;
    SCOPED_TRACE(c.nome);
    // Rows are cleared before the case seeds its own.
    Limpar();
    const QString id = c.preparar ? c.preparar() : QString();
    // Read before the run, for the Inalterado comparison.
    const QString saidaAntes = id.isEmpty() ? QString() : base_->Movto(id, "DH_SAIDA");
    // The failure is armed before the totem is built.
    Provocar(c.falha);
    auto totem = Ligar(c.leitoraRotativo);

    // The read arrives as text followed by the reader's carriage return.
    ASSERT_TRUE(sim_.EnviarTCP(c.periferico, c.leitura.toLatin1() + "\r"));
    const auto tratada = [&] {
      const auto d = sim_.Displays();
      // kErroRotativo also ends a case, because in that case no prompt follows the error.
      return !d.empty() && (d.back() == kAproxime || d.back() == kErroRotativo);
    };
    // Up to 30 passes until the case is handled, then one more to draw whatever follows.
    for (int i = 0; i < 30 && !tratada(); ++i) totem->Processar();
    totem->Processar();

    EXPECT_EQ(sim_.Displays(), c.displays);
    EXPECT_EQ(Reles(), c.reles);
    EXPECT_EQ(static_cast<int>(sim_.Sinais().size()), c.sinais);
    if (c.log) {
      EXPECT_GT(Logs(c.log), 0);
    }

    if (!id.isEmpty()) {
      switch (c.movto) {
        case Estado::Saiu:
          EXPECT_FALSE(base_->Movto(id, "DH_SAIDA").isEmpty());
          // The exit time must lie within 2 minutes of the database's current time.
          EXPECT_LT(std::abs(base_->MovtoDateTime(id, "DH_SAIDA").MinutesUntil(base_->Now())), 2);
          EXPECT_EQ(base_->Movto(id, "FL_STATUS_ACESSO"), "4");
          // The exit is written with user id 1.
          EXPECT_EQ(base_->Movto(id, "SEG_USUARIO_ID_SAIDA"), "1");
          break;
        case Estado::Aberto:
          EXPECT_TRUE(base_->Movto(id, "DH_SAIDA").isEmpty());
          EXPECT_EQ(base_->Movto(id, "FL_STATUS_ACESSO"), "1");
          break;
        case Estado::Inalterado:
          EXPECT_EQ(base_->Movto(id, "DH_SAIDA"), saidaAntes);
          break;
      }
    }
    // Only the two credential cases that are let out write a last access, so exactly one row or
    // none is set.
    const int ultimos = base_->Scalar("select count(*) from ACS_CREDENCIADO where DH_ULT_ACESSO is not null").toInt();
    EXPECT_EQ(ultimos, c.ultimoAcesso ? 1 : 0);
    if (c.ultimoAcesso) {
      EXPECT_FALSE(UltimoAcesso(*c.ultimoAcesso).isEmpty());
    }
  }
}

TEST_P(AlmitecTotemSaidaBanco, TicketReadThatWaitedMoreThanFiveSeconds_IsNotAnswered) {
  const TDateTime agora = base_->Now();
  const QString antigo = "240307090511", novo = "240307090512";
  const QString idAntigo =
      base_->AddMovto({.numero = antigo, .entrada = agora.AddMinutes(-60), .liberado = agora.AddMinutes(-1)});
  const QString idNovo =
      base_->AddMovto({.numero = novo, .entrada = agora.AddMinutes(-60), .liberado = agora.AddMinutes(-1)});
  auto totem = Ligar(2);
  ASSERT_TRUE(sim_.EnviarTCP(0, antigo.toLatin1() + "\r"));
  // The totem is busy elsewhere for 6 s before its next pass; the read waits on its link meanwhile.
  std::this_thread::sleep_for(TClock::ToReal(6s));
  for (int i = 0; i < 3; ++i) totem->Processar();
  EXPECT_TRUE(sim_.Displays().empty());
  EXPECT_TRUE(Reles().empty());
  EXPECT_TRUE(base_->Movto(idAntigo, "DH_SAIDA").isEmpty());
  // The drop is logged once, with the number of reads discarded.
  EXPECT_EQ(Logs("1 leituras do equipamento TOTEM BANCO descartadas sem resposta"), 1);

  // A fresh read is served.
  ASSERT_TRUE(sim_.EnviarTCP(0, novo.toLatin1() + "\r"));
  // Passes continue until the prompt returns after the fresh read.
  for (int i = 0; i < 30 && sim_.DisplayAtual() != kAproxime; ++i) totem->Processar();
  EXPECT_EQ(Reles(), (std::vector<Rele>{{kReleRotativo, true}, {kReleRotativo, false}}));
  EXPECT_FALSE(base_->Movto(idNovo, "DH_SAIDA").isEmpty());
  EXPECT_TRUE(base_->Movto(idAntigo, "DH_SAIDA").isEmpty());
  // Only the fresh ticket's movement has an exit; the dropped one stays open.
  EXPECT_EQ(base_->Scalar("select count(*) from VUVAV_MOVTO where DH_SAIDA is not null").toInt(), 1);
}

TEST_P(AlmitecTotemSaidaBanco, FloodOfShortDatagrams_FewRowsThatCountThemAll) {
  auto totem = Ligar(2);
  constexpr int kCurtos = 200;
  // 200 short datagrams, each expected to be counted in a "Status ignorado" log row.
  for (int i = 0; i < kCurtos; ++i) ASSERT_TRUE(sim_.EnviarDatagrama(QByteArray::fromHex("55aa02")));
  const auto linhas = [] {
    QStringList l;
    // The ignored-status log rows, in insertion order.
    auto q = base_->Conn().NewQuery("select TX_LOG from SYS_LOG where TX_LOG like '%Status ignorado%' order by ID");
    for (q->Open(); !q->Eof(); q->Next()) l << q->FieldByName("TX_LOG").AsString();
    return l;
  };
  const auto inicio = std::chrono::steady_clock::now();
  // One datagram a pass; then passes until the interval (10 s nominal) has passed and what was held
  // back is written.
  for (int i = 0; i < kCurtos * 2 && OcorrenciasNasLinhas(linhas()) < kCurtos; ++i) totem->Processar();
  EXPECT_EQ(OcorrenciasNasLinhas(linhas()), kCurtos) << linhas().join("\n|").toStdString();
  // The elapsed time in units of the nominal 10 s interval, scaled to the test's clock.
  const double intervalos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() / (10 * TClock::Scale());
  // The rows may number at most 2 plus the intervals elapsed, rounded up, so many datagrams must
  // share a row. For example, 2.3 intervals allows at most 5 rows.
  EXPECT_LE(linhas().size(), 2 + std::ceil(intervalos));
  EXPECT_TRUE(Reles().empty());
}

// Every test in the suite runs once for each database kind.
INSTANTIATE_TEST_SUITE_P(Kinds, AlmitecTotemSaidaBanco, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
}  // namespace almitec_banco
