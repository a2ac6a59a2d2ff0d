/*
 * Tests the entry totem service against the board simulator, with the database side played by
 * DecisoesFalsas, which answers from the fields of an EntradaRegistro and appends each call to it.
 * TotemEntradaSonda builds the service around that fake and exposes Processar and the sensor
 * fields. The fixture's Totem helper runs a first pass and waits for the welcome display before a
 * case acts. Each test sets parameters, presses inputs or sends card reads over TCP, then calls
 * Processar pass by pass. It checks the displays, signals, relays, printed tickets, log lines and
 * the registro.
 */
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemEntradasec_dsdt_v1.h"
#include "tests/server/almitec/AlmitecTestSupport.h"

using namespace almitec;
using namespace almitec_test;
using Tipo = AlmitecBoardSim::Evento::Tipo;
using Linhas = TAlmitecDisplayLinhas;

namespace {

/// The database side of the entry totem, played by the test: it answers as configured and records
/// what it was asked.
struct EntradaRegistro {
  // Every call to DecisoesFalsas is appended here in order, as text with its arguments, so a test
  // can compare the exact sequence of calls.
  QStringList chamadas;
  // Twelve digits by default; RecordOrPrintFailure swaps in a five-digit number so that the ticket
  // cannot be laid out.
  QString numeroTicket = "240307090502";
  // When set, NovaEntradaRotativo throws before any entry exists, so neither counter below moves.
  bool falharNovaEntrada = false;
  bool cartaoAtivo = true;
  // Returned by CredencialAtiva, so 42 reappears in RegistrarEntradaCredenciado(500,42); reset()
  // stands for a card with no active credential.
  std::optional<qint64> credencial = 42;
  // Incremented by the entries' Confirmar and Desfazer; a test reads them to tell a kept entry
  // from a rolled-back one.
  int confirmadas = 0;
  int desfeitas = 0;
};

class EntradaFalsa : public TZVRAlmitecEntradaRotativo {
 public:
  EntradaFalsa(EntradaRegistro& r, int tipo) : r_(r), tipo_(tipo) {}
  // An entry destroyed with neither Confirmar nor Desfazer counts as undone, so desfeitas also
  // covers an entry that the service simply drops.
  ~EntradaFalsa() override {
    if (!fim_) Desfazer();
  }
  TAlmitecTicketEntrada Ticket() const override {
    TAlmitecTicketEntrada t;
    t.nomeEmpresa = "ESTACIONAMENTO TESTE";
    t.cnpj = "00.000.000/0001-00";
    // The value is 1000 plus the vehicle kind, so a button entry of kind 2 prints "Tiket: 1002"
    // and logs "Ticket 1002 impresso".
    t.movimentoID = QString::number(1000 + tipo_);
    t.entrada = TDateTime::Encode(2024, 3, 7, 9, 5, 2);
    t.numeroTicket = r_.numeroTicket;
    return t;
  }
  void Confirmar() override {
    // Setting fim_ keeps the destructor from counting the same entry a second time.
    fim_ = true;
    ++r_.confirmadas;
  }
  void Desfazer() override {
    fim_ = true;
    ++r_.desfeitas;
  }

 private:
  EntradaRegistro& r_;
  int tipo_;
  bool fim_ = false;
};

class DecisoesFalsas : public IZVRAlmitecEntradaDecisoes {
 public:
  explicit DecisoesFalsas(EntradaRegistro& r) : r_(r) {}
  std::unique_ptr<TZVRAlmitecEntradaRotativo> NovaEntradaRotativo(int tipo) override {
    // The call is recorded before the failure check, so a failing call still shows in chamadas.
    r_.chamadas << QString("NovaEntradaRotativo(%1)").arg(tipo);
    if (r_.falharNovaEntrada) throw Exception("falha ao gravar");
    return std::make_unique<EntradaFalsa>(r_, tipo);
  }
  bool SmartcardAtivo(const QString& n) override {
    r_.chamadas << "SmartcardAtivo(" + n + ")";
    return r_.cartaoAtivo;
  }
  std::optional<qint64> CredencialAtiva(const QString& n) override {
    r_.chamadas << "CredencialAtiva(" + n + ")";
    return r_.credencial;
  }
  void RegistrarEntradaCredenciado(const QString& n, qint64 id) override {
    r_.chamadas << QString("RegistrarEntradaCredenciado(%1,%2)").arg(n).arg(id);
  }

 private:
  EntradaRegistro& r_;
};

class TotemEntradaSonda : public TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1 {
 public:
  // The service takes ownership of the fake, and both the fake and its entries hold references
  // into r. The registro must therefore outlive the totem.
  explicit TotemEntradaSonda(EntradaRegistro& r)
      : TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1(std::make_unique<DecisoesFalsas>(r)) {}
  using TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Processar;
  /// Sets the presence sensors and the inputs as a status frame would (for the sensor rules alone).
  void Sensores(int carro, int moto, const TEntradas& e) {
    // Writes the service's sensor fields directly, so the sensor rules can be checked without a
    // status frame from the board.
    FSensorPresencaCarro = carro;
    FSensorPresencaMoto = moto;
    FEntradas = e;
  }
};

class AlmitecTotemEntrada : public AlmitecFixture {
 protected:
  // Creates the probe with the fixture's registro, runs one pass and waits up to 2 s for the
  // welcome display. A failed wait is an EXPECT, so the test goes on.
  std::unique_ptr<TotemEntradaSonda> Totem(bool debug = true) {
    auto totem = Criar<TotemEntradaSonda>(debug, registro_);
    totem->Processar();  // links opened, welcome shown
    EXPECT_TRUE(sim_.Aguardar(
        [&] {
          return sim_.DisplayAtual() == Linhas{" SEJA BEM VINDO ", " APERTE O BOTAO "};
        },
        2s));
    return totem;
  }
  /// Runs passes until `pronto` holds; false after `maximo` passes.
  static bool Passar(TotemEntradaSonda& totem, const std::function<bool()>& pronto, int maximo = 30) {
    for (int i = 0; i < maximo; ++i) {
      if (pronto()) return true;
      totem.Processar();
    }
    // Checks once more after the last pass, so a condition that first holds after pass maximo
    // still counts. With the default of 30 that is 30 passes and up to 31 checks.
    return pronto();
  }
  int Contar(const Linhas& linhas) {
    int n = 0;
    // Adds 1 for each display in the simulator's record that equals linhas.
    for (const auto& d : sim_.Displays()) n += d == linhas;
    return n;
  }

  EntradaRegistro registro_;
};

const Linhas kBoasVindas{" SEJA BEM VINDO ", " APERTE O BOTAO "};
const Linhas kRetire{"RETIRE 0 TICKET", ""};

TEST_F(AlmitecTotemEntrada, ButtonPress_TicketPrinted_GateOpensOnceTaken) {
  AlmitecBoardSim::Config config;
  // The simulator puts the printer on link 0 and raises input 5 when the ticket is cut, which
  // matches NU_SENSOR_RETIRA_TICKET below.
  config.perifericoImpressora = 0;
  config.entradaSensorTicket = 5;
  IniciarPlaca(config);
  Parametro("NU_BOTAO_ROTATIVO", 1);
  Parametro("NU_SENSOR_RETIRA_TICKET", 5);
  Parametro("NU_RELE_ROTATIVO", 1);
  auto totem = Totem();

  sim_.SetEntrada(1, true);  // the driver presses the button
  totem->Processar();
  // No presence sensors are configured, so a car counts as present and the kind is 2.
  EXPECT_EQ(registro_.chamadas, QStringList{"NovaEntradaRotativo(2)"});
  // The entry is confirmed in the same pass as the press, before the print has finished.
  EXPECT_EQ(registro_.confirmadas, 1);
  // ASSERT, because the lines below index the first ticket.
  ASSERT_TRUE(sim_.Aguardar([&] { return !sim_.Tickets(0).empty() && sim_.Tickets(0)[0].cortado; }, 2s));
  const TAlmitecTicketLido ticket = sim_.Tickets(0)[0];
  EXPECT_EQ(ticket.codigoBarras, "240307090502");
  EXPECT_TRUE(ticket.linhas.contains("  Tiket: 1002"));
  EXPECT_TRUE(ticket.linhas.contains("ESTACIONAMENTO TESTE"));

  // The printer's cut puts the ticket in the mouth (input 5); the button is let go.
  ASSERT_TRUE(Passar(*totem, [&] { return totem->AguardandoRetirada; }));
  sim_.SetEntrada(1, false);
  EXPECT_EQ(sim_.DisplayAtual(), kRetire);
  // Two more passes with the ticket still in the mouth must not pulse the gate.
  totem->Processar();
  totem->Processar();
  EXPECT_TRUE(sim_.Reles().empty());        // the gate waits for the ticket to be taken
  EXPECT_EQ(registro_.chamadas.size(), 1);  // still pressed while printing: no second ticket

  sim_.RetirarTicket();
  // Two relay events, on and then off, make one pulse.
  ASSERT_TRUE(Passar(*totem, [&] { return sim_.Reles().size() == 2; }));
  const auto reles = sim_.Reles();
  EXPECT_EQ(reles[0].rele, 1);
  EXPECT_TRUE(reles[0].ligado);
  EXPECT_FALSE(reles[1].ligado);
  EXPECT_FALSE(totem->LiberarCancela);
  // The welcome is drawn one pass after the gate is released.
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), kBoasVindas);
  const auto displays = sim_.Displays();
  const std::vector<Linhas> esperados{
      kBoasVindas, {"AGUARDE IMPRIMIN", "DO TICKET"}, kRetire, {"ACESSO LIBERADO", ""}, kBoasVindas};
  EXPECT_EQ(displays, esperados);
  EXPECT_EQ(Logs("Ticket 1002 impresso no TOTEM 1"), 1);
  EXPECT_EQ(Logs("Ticket Retirado TOTEM 1"), 1);
}

// With no NU_SENSOR_RETIRA_TICKET set, the gate is pulsed in the same pass as the print, and
// neither wait flag stays set.
TEST_F(AlmitecTotemEntrada, NoTicketSensor_GateOpensOncePrinted) {
  IniciarPlaca();
  Parametro("NU_BOTAO_ROTATIVO", 2);
  Parametro("NU_RELE_ROTATIVO", 2);
  auto totem = Totem(false);
  sim_.SetEntrada(2, true);
  totem->Processar();
  EXPECT_EQ(registro_.confirmadas, 1);
  const auto reles = sim_.Reles();
  ASSERT_EQ(reles.size(), 2u);
  EXPECT_EQ(reles[0].rele, 2);
  EXPECT_FALSE(totem->AguardandoImpressao);
  EXPECT_FALSE(totem->AguardandoRetirada);
}

TEST_F(AlmitecTotemEntrada, PrinterLinkDown_SemImpressora_NothingRecorded) {
  AlmitecBoardSim::Config config;
  // Link 1 is down in the simulator.
  config.tcpAtivo[1] = false;
  IniciarPlaca(config);
  Parametro("NU_BOTAO_ROTATIVO", 1);
  Parametro("NU_PERIFERICO_ROTATIVO", 1);  // the printer is on link 02, which is down; link 01 is up
  auto totem = Totem();
  sim_.SetEntrada(1, true);
  totem->Processar();
  // Without a printer, no entry is even requested from the database side.
  EXPECT_TRUE(registro_.chamadas.isEmpty());
  EXPECT_FALSE(totem->AguardandoImpressao);
  const auto displays = sim_.Displays();
  ASSERT_GE(displays.size(), 3u);
  EXPECT_EQ(displays[1], (Linhas{" SEM IMPRESSORA ", "  CONFIGURADA   "}));
  EXPECT_EQ(displays[2], kBoasVindas);
  // Three on/off pairs.
  EXPECT_EQ(sim_.Sinais(), (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(AlmitecTotemEntrada, RecordOrPrintFailure_RolledBack_ErrorShown) {
  // The first round makes recording fail. The second records the entry and then fails to lay out
  // the five-digit ticket.
  for (const bool falharGravacao : {true, false}) {
    IniciarPlaca();
    Parametro("NU_BOTAO_ROTATIVO", 1);
    // The registro is reset on each round, so the counters and calls come from this round alone.
    registro_ = {};
    registro_.falharNovaEntrada = falharGravacao;
    registro_.numeroTicket = "12345";  // not 12 digits: the ticket cannot be laid out
    auto totem = Totem();
    sim_.SetEntrada(1, true);
    totem->Processar();
    EXPECT_EQ(registro_.confirmadas, 0) << falharGravacao;
    // A failed recording leaves no entry to undo. A layout failure undoes the entry that was
    // created.
    EXPECT_EQ(registro_.desfeitas, falharGravacao ? 0 : 1) << falharGravacao;
    EXPECT_FALSE(totem->AguardandoImpressao);
    // Nothing reaches the printer on link 0 in either round.
    EXPECT_TRUE(sim_.RecebidoTCP(0).isEmpty()) << falharGravacao;
    const auto displays = sim_.Displays();
    ASSERT_GE(displays.size(), 4u);
    EXPECT_EQ(displays[2], (Linhas{" ERRO AO GERAR  ", "   TICKET     "})) << falharGravacao;
    EXPECT_EQ(displays[3], kBoasVindas);
    EXPECT_EQ(sim_.Sinais().size(), 6u);
    // The totem is destroyed and the simulator stopped before the next round calls IniciarPlaca
    // again.
    totem.reset();
    sim_.Stop();
  }
}

TEST_F(AlmitecTotemEntrada, PrintWait_GivesUpAfter20Passes_Welcome) {
  IniciarPlaca();
  Parametro("NU_BOTAO_ROTATIVO", 1);
  Parametro("NU_SENSOR_RETIRA_TICKET", 5);  // nothing will report the ticket in the mouth
  auto totem = Totem(false);
  sim_.SetEntrada(1, true);
  totem->Processar();
  sim_.SetEntrada(1, false);
  // The press pass starts the count at 1.
  EXPECT_EQ(totem->ContadorImpressao, 1);
  // These 18 passes bring the wait to 19 passes, and it still holds.
  for (int i = 0; i < 18; ++i) totem->Processar();
  EXPECT_TRUE(totem->AguardandoImpressao);
  // The 20th pass gives up and asks for the welcome.
  totem->Processar();
  EXPECT_FALSE(totem->AguardandoImpressao);
  EXPECT_TRUE(totem->MostrarBoasVindas);
  // The welcome is drawn on the pass after MostrarBoasVindas is set.
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), kBoasVindas);
}

TEST_F(AlmitecTotemEntrada, TicketNeverTaken_RemovalWaitGivesUp_WelcomeShownAgain) {
  AlmitecBoardSim::Config config;
  config.perifericoImpressora = 0;
  config.entradaSensorTicket = 5;
  IniciarPlaca(config);
  Parametro("NU_BOTAO_ROTATIVO", 1);
  Parametro("NU_SENSOR_RETIRA_TICKET", 5);
  Parametro("NU_RELE_ROTATIVO", 1);
  auto totem = Totem(false);
  sim_.SetEntrada(1, true);
  totem->Processar();
  ASSERT_TRUE(Passar(*totem, [&] { return totem->AguardandoRetirada; }));
  sim_.SetEntrada(1, false);
  // Allows up to 120 passes for the removal wait to give up.
  ASSERT_TRUE(Passar(
      *totem, [&] { return !totem->AguardandoRetirada; }, 120));
  // Giving up does not release the gate.
  EXPECT_FALSE(totem->LiberarCancela);
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), kBoasVindas);  // "RETIRE 0 TICKET" does not stay for the next driver
  EXPECT_TRUE(sim_.Reles().empty());
}

TEST_F(AlmitecTotemEntrada, CredentialCard_EntryRecordedAndGatePulsed) {
  IniciarPlaca();
  // Credential reads arrive on link 1 and pulse relay 2.
  Parametro("NU_PERIFERICO_CREDENCIADO", 1);
  Parametro("NU_RELE_CRED", 2);
  auto totem = Totem();
  // Empties the simulator's record, so the welcome shown at start is not part of what follows.
  sim_.Limpar();
  // The reader sends 1F4 in hex, which is card 500 in the recorded calls.
  ASSERT_TRUE(sim_.EnviarTCP(1, "00000001F4\r"));
  ASSERT_TRUE(Passar(*totem, [&] { return registro_.chamadas.size() == 3; }));
  EXPECT_EQ(registro_.chamadas,
            (QStringList{"SmartcardAtivo(500)", "CredencialAtiva(500)", "RegistrarEntradaCredenciado(500,42)"}));
  const auto reles = sim_.Reles();
  ASSERT_EQ(reles.size(), 2u);
  EXPECT_EQ(reles[0].rele, 2);
  // Ten seconds nominal, at the test's pace.
  EXPECT_GE((reles[1].instante - reles[0].instante).count(), 10000 * kEscala * 0.9);
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), kBoasVindas);
  EXPECT_EQ(Logs("Validando(5) cartão 500 no equipamento TOTEM 1"), 1);
}

TEST_F(AlmitecTotemEntrada, CardRefusals) {
  IniciarPlaca();
  auto totem = Totem();
  // Not an active smartcard: "CARTAO INVALIDO" with three short signals.
  registro_.cartaoAtivo = false;
  sim_.Limpar();
  ASSERT_TRUE(sim_.EnviarTCP(0, "00000001F4\r"));
  ASSERT_TRUE(Passar(*totem, [&] { return !registro_.chamadas.isEmpty(); }));
  EXPECT_EQ(sim_.DisplayAtual(), (Linhas{"CARTAO INVALIDO", ""}));
  // Three on/off pairs.
  EXPECT_EQ(sim_.Sinais().size(), 6u);
  // Active card without an active credential: nothing shown, nothing recorded.
  registro_.cartaoAtivo = true;
  registro_.credencial.reset();
  registro_.chamadas.clear();
  sim_.Limpar();
  ASSERT_TRUE(sim_.EnviarTCP(0, "00000001F5\r"));
  ASSERT_TRUE(Passar(*totem, [&] { return registro_.chamadas.size() == 2; }));
  EXPECT_EQ(registro_.chamadas, (QStringList{"SmartcardAtivo(501)", "CredencialAtiva(501)"}));
  // Empty since Limpar: a refused credential leaves the display as it was.
  EXPECT_TRUE(sim_.Displays().empty());
  EXPECT_TRUE(sim_.Reles().empty());
}

TEST_F(AlmitecTotemEntrada, CardWithoutVehicle_Dropped) {
  IniciarPlaca();
  // Car presence is read on input 3, which is still off when the first card arrives.
  Parametro("NU_SENSOR_PESENCA_CARRO", 3);
  auto totem = Totem();
  ASSERT_TRUE(sim_.EnviarTCP(0, "00000001F4\r"));
  // Five passes with no car: the read is dropped, and nothing reaches the database side.
  for (int i = 0; i < 5; ++i) totem->Processar();
  EXPECT_TRUE(registro_.chamadas.isEmpty());
  sim_.SetEntrada(3, true);  // a car arrives: the bytes read meanwhile are gone, a new read counts
  ASSERT_TRUE(sim_.EnviarTCP(0, "00000001F4\r"));
  ASSERT_TRUE(Passar(*totem, [&] { return !registro_.chamadas.isEmpty(); }));
  EXPECT_EQ(registro_.chamadas.value(0), "SmartcardAtivo(500)");
}

TEST_F(AlmitecTotemEntrada, UnreadableCard_PassErrorResetsAndLinksReopen) {
  IniciarPlaca();
  auto totem = Totem();
  ASSERT_TRUE(sim_.EnviarTCP(0, "5"));  // one byte: no character, no number
  // Waits for exactly one "Erro: " log line, which the pass writes when its error resets the
  // totem.
  ASSERT_TRUE(Passar(*totem, [&] { return Logs("Erro: ") == 1; }));
  EXPECT_TRUE(totem->MostrarBoasVindas);
  // Two connections on each link: the first, and the reopening after the error.
  ASSERT_TRUE(Passar(*totem, [&] { return sim_.ConexoesTCP(0) == 2 && sim_.ConexoesTCP(1) == 2; }));
  EXPECT_TRUE(registro_.chamadas.isEmpty());
}

/// A database side that fails every question, as one whose database is gone.
class DecisoesSemBanco final : public IZVRAlmitecEntradaDecisoes {
 public:
  std::unique_ptr<TZVRAlmitecEntradaRotativo> NovaEntradaRotativo(int) override { Falhar(); }
  bool SmartcardAtivo(const QString&) override { Falhar(); }
  std::optional<qint64> CredencialAtiva(const QString&) override { Falhar(); }
  void RegistrarEntradaCredenciado(const QString&, qint64) override { Falhar(); }

 private:
  // Marked noreturn, so the overrides above need no return statement.
  [[noreturn]] static void Falhar() { throw Exception("banco de dados indisponível"); }
};

TEST_F(AlmitecTotemEntrada, DatabaseSideFailing_ButtonRefusedWithError) {
  AlmitecBoardSim::Config config;
  // Status frames every 50 ms, so the worker thread sees the pressed button soon.
  config.periodoStatus = 50ms;
  IniciarPlaca(config);
  Parametro("NU_BOTAO_ROTATIVO", 1);
  // Created directly, with no first pass, so every pass runs on the worker's thread once Start is
  // called.
  auto totem = Criar<TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1>(false, std::make_unique<DecisoesSemBanco>());
  sim_.SetEntrada(1, true);
  // Run as the supervisor runs it: on the worker's own thread.
  totem->Start();
  EXPECT_TRUE(sim_.Aguardar([&] { return Contar({" ERRO AO GERAR  ", "   TICKET     "}) > 0; }, 5s));
  // The thread is stopped and joined before the printer link is inspected.
  totem->Terminate();
  totem->WaitFor();
  EXPECT_TRUE(sim_.RecebidoTCP(0).isEmpty());
}

TEST_F(AlmitecTotemEntrada, Sensors_VehicleKindAndPresence) {
  struct Caso {
    int carro, moto;  // sensor inputs (0 = none)
    TEntradas entradas;
    bool presente;
    int tipo;
  };
  const TEntradas nada{};
  // One flag per input from 1 upward, so index 2 is input 3 and index 3 is input 4.
  const TEntradas so3{false, false, true, false, false, false, false};
  const TEntradas so4{false, false, false, true, false, false, false};
  const TEntradas ambos{false, false, true, true, false, false, false};
  const Caso casos[] = {
      {0, 0, nada, true, 2},  // no sensors: a car counts as present
      {3, 4, so4, true, 1},   // the motorcycle sensor alone: kind 1
      {3, 4, so3, true, 2},   {3, 4, ambos, true, 2},
      {3, 4, nada, false, 2}, {0, 4, so4, true, 2},  // only the motorcycle sensor: a car always counts as present
      {0, 4, nada, true, 2},  {3, 0, nada, false, 2},
      {9, 0, so3, false, 2},  // an input number out of range never sees anything
  };
  // No Totem() helper and no pass: the three rules read only the fields set by Sensores.
  auto totem = Criar<TotemEntradaSonda>(false, registro_);
  for (const Caso& c : casos) {
    totem->Sensores(c.carro, c.moto, c.entradas);
    EXPECT_EQ(totem->DetectarVeiculo(), c.presente) << c.carro << "/" << c.moto;
    EXPECT_EQ(totem->PodeImprimir(), c.presente) << c.carro << "/" << c.moto;
    EXPECT_EQ(totem->TipoVeiculo(), c.tipo) << c.carro << "/" << c.moto;
  }
}

}  // namespace
