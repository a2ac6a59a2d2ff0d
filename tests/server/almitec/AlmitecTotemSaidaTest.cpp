/*
 * Drives the exit totem service against the board simulator, with DecisoesFalsas answering every
 * decision from a shared SaidaRegistro. Each test sets board parameters, seeds the registry's
 * ticket, card and credential outcomes, and sends a read over a TCP link. It then runs Processar
 * passes until the expected number of decision calls has been recorded. The fake logs every call
 * in order and throws from both recording methods when falharRegistro is set, so tests can assert
 * call order and failure paths. The checks cover displays, relay pulses, refusal signals, logs and
 * whether the approach prompt returns on the next pass.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/Exception.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h"
#include "tests/server/almitec/AlmitecTestSupport.h"

using namespace almitec;
using namespace almitec_test;
using Linhas = TAlmitecDisplayLinhas;
using Situacao = TZVRAlmitecSituacaoSaida;
using Cred = TZVRAlmitecCredencialSaida::Resultado;

namespace {

/// The database side of the exit totem, played by the test.
struct SaidaRegistro {
  // Every decision call in order, as "Name(args)"; Ler counts its entries to know when a read has
  // been handled, and the tests compare it whole.
  QStringList chamadas;
  std::map<QString, Situacao> tickets;  // missing: SemMovimento
  std::map<QString, Situacao> cartoes;  // missing: SemMovimento
  std::map<QString, Cred> credenciais;  // missing: CartaoInvalido
  // When true, both Registrar methods record their call and then throw, so the failing call still
  // counts toward the total Ler waits for.
  bool falharRegistro = false;
};

// Answers each decision by looking the number up in the shared SaidaRegistro; numbers the test did
// not seed get the defaults noted on its maps.
class DecisoesFalsas : public IZVRAlmitecSaidaDecisoes {
 public:
  explicit DecisoesFalsas(SaidaRegistro& r) : r_(r) {}
  Situacao VerificarTicket(const QString& n) override {
    r_.chamadas << "VerificarTicket(" + n + ")";
    // The count check keeps operator[] from inserting an entry for an unseeded number, which would
    // otherwise return a value-initialized Situacao.
    return r_.tickets.count(n) ? r_.tickets[n] : Situacao::SemMovimento;
  }
  Situacao VerificarCartaoRotativo(const QString& n) override {
    r_.chamadas << "VerificarCartaoRotativo(" + n + ")";
    return r_.cartoes.count(n) ? r_.cartoes[n] : Situacao::SemMovimento;
  }
  void RegistrarSaidaRotativo(const QString& n) override {
    r_.chamadas << "RegistrarSaidaRotativo(" + n + ")";
    if (r_.falharRegistro) throw Exception("falha ao gravar a saída");
  }
  TZVRAlmitecCredencialSaida VerificarCredenciado(const QString& n) override {
    r_.chamadas << "VerificarCredenciado(" + n + ")";
    // Every credential answer carries id 7, which is why a granted credential later expects the
    // call RegistrarSaidaCredenciado(500,7).
    return {r_.credenciais.count(n) ? r_.credenciais[n] : Cred::CartaoInvalido, 7};
  }
  void RegistrarSaidaCredenciado(const QString& n, qint64 id) override {
    r_.chamadas << QString("RegistrarSaidaCredenciado(%1,%2)").arg(n).arg(id);
    if (r_.falharRegistro) throw Exception("falha ao gravar a saída");
  }

 private:
  // A reference: the registry is the fixture's member, which outlives each totem, and is assigned
  // anew, not replaced, between cases.
  SaidaRegistro& r_;
};

// The using-declaration in the public section lets the tests run single Processar passes of the
// totem.
class TotemSaidaSonda : public TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1 {
 public:
  explicit TotemSaidaSonda(SaidaRegistro& r)
      : TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1(std::make_unique<DecisoesFalsas>(r)) {}
  using TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Processar;
};

// Display line pairs compared exactly, spaces included; the first four fill both 16-character
// lines, kLiberado has a shorter first line and an empty second.
const Linhas kAproxime{"APROX. O TICKET ", "   DO LEITOR    "};
const Linhas kValidandoTicket{"   AGUARDA...   ", "VALIDANDO TICKET"};
const Linhas kValidandoCartao{"   AGUARDA...   ", "VALIDANDO CARTAO"};
const Linhas kSaidaLiberada{" SAIDA LIBERADA ", "  VOLTE SEMPRE  "};
const Linhas kLiberado{"ACESSO LIBERADO", ""};

class AlmitecTotemSaida : public AlmitecFixture {
 protected:
  // Creates the totem, runs one pass so it opens its links and shows the prompt, then clears the
  // simulator's history so later checks see only what the test's read causes.
  std::unique_ptr<TotemSaidaSonda> Totem(bool debug = true) {
    auto totem = Criar<TotemSaidaSonda>(debug, registro_);
    totem->Processar();  // links opened, prompt shown
    EXPECT_EQ(sim_.DisplayAtual(), kAproxime);
    sim_.Limpar();
    return totem;
  }
  /// Sends a read and runs passes until the totem has handled it (its calls settled).
  void Ler(TotemSaidaSonda& totem, int periferico, const QByteArray& bytes, int chamadas) {
    ASSERT_TRUE(sim_.EnviarTCP(periferico, bytes));
    // At most 30 passes, stopping as soon as the expected number of calls is recorded; if the
    // count is never reached, the assertion below fails and prints the calls made.
    for (int i = 0; i < 30 && registro_.chamadas.size() < chamadas; ++i) totem.Processar();
    ASSERT_EQ(registro_.chamadas.size(), chamadas) << registro_.chamadas.join(" ").toStdString();
  }

  // Shared with every totem the fixture creates, through the DecisoesFalsas each TotemSaidaSonda
  // builds.
  SaidaRegistro registro_;
};

// With NU_RELE_ROTATIVO set to 1, a paid ticket records its exit and pulses relay 1; the same read
// is then also checked as a credential and refused.
TEST_F(AlmitecTotemSaida, PaidTicket_ExitRecordedAndGatePulsed_ThenCheckedAsCardToo) {
  IniciarPlaca();
  Parametro("NU_RELE_ROTATIVO", 1);
  registro_.tickets["240307090502"] = Situacao::Liberado;
  auto totem = Totem();
  // With the default settings a read on link 01 is validated as a ticket and then as a card.
  Ler(*totem, 0, "240307090502\r", 3);
  // Three calls: the ticket check, the exit record, and the credential check, which receives the
  // read in a form other than the ticket text.
  EXPECT_EQ(registro_.chamadas, (QStringList{"VerificarTicket(240307090502)", "RegistrarSaidaRotativo(240307090502)",
                                             "VerificarCredenciado(154669615365)"}));
  const auto reles = sim_.Reles();
  ASSERT_EQ(reles.size(), 2u);
  EXPECT_EQ(reles[0].rele, 1);
  // The two relay events are at least 90% of a nominal 1000 ms pulse, scaled by kEscala, apart.
  EXPECT_GE((reles[1].instante - reles[0].instante).count(), 1000 * kEscala * 0.9);
  const auto displays = sim_.Displays();
  ASSERT_GE(displays.size(), 4u);
  EXPECT_EQ(displays[0], kValidandoTicket);
  EXPECT_EQ(displays[1], kSaidaLiberada);
  EXPECT_EQ(displays[2], kLiberado);
  // ... and the same number is no active card.
  EXPECT_EQ(displays[3], (Linhas{"CARTAO INVALIDO", ""}));
  EXPECT_EQ(Logs("Ticket 240307090502 liberado TOTEM 1"), 1);
  EXPECT_EQ(Logs("Credenciado bloqueado(CARTAO INVALIDO) TOTEM 1"), 1);
  // After an exit, the next pass brings the approach prompt back.
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), kAproxime);
}

// Each case sets the reader type of link 01: type 2 validates a ticket, types 0 and 1 a card, and
// type 3 accepts nothing, so it shows no validating screen, only the error text.
TEST_F(AlmitecTotemSaida, PayPerUseRefusals_MessageAndSignals) {
  struct Caso {
    int tipoLeitora;
    QByteArray lido;
    std::optional<Situacao> situacao;  // nothing: no movement known
    Linhas validando;
    Linhas mensagem;
  };
  const Linhas nenhum{};
  const Caso casos[] = {
      {2, "240307090502\r", Situacao::MovimentoAberto, kValidandoTicket, {"Valide o ticket", ""}},
      {2, "240307090502\r", std::nullopt, kValidandoTicket, {"TICKET INVALIDO", ""}},
      {0, "00000001F4\r", Situacao::MovimentoAberto, kValidandoCartao, {QString::fromUtf8("Valide o cartão"), ""}},
      {1, "00000001F4\r", std::nullopt, kValidandoCartao, {"CARTAO SEM ENTRA", "DA"}},
      {3, "00000001F4\r", std::nullopt, nenhum, {"ERRO: SEM MSG", ""}},  // unknown reader: nothing accepted
  };
  for (const Caso& c : casos) {
    IniciarPlaca();
    Parametro("TP_LEITORAACESSO", c.tipoLeitora);
    Parametro("NU_PERIFERICO_CREDENCIADO", 5);  // no credential reading here
    // Clears the registry between cases; the fake holds a reference, so the new totem sees this
    // same object.
    registro_ = {};
    if (c.situacao) {
      registro_.tickets["240307090502"] = *c.situacao;
      // Cards are seeded under 500, the number the hexadecimal read 00000001F4 reaches the
      // decisions as in these cases.
      registro_.cartoes["500"] = *c.situacao;
    }
    auto totem = Totem(false);
    ASSERT_TRUE(sim_.EnviarTCP(0, c.lido));
    // Runs passes inside the wait rather than through Ler, since type 3 makes no decision call for
    // Ler to count.
    ASSERT_TRUE(sim_.Aguardar(
        [&] {
          totem->Processar();
          // Six signal events is the count every refusal here expects; the wait ends once they are
          // all recorded.
          return sim_.Sinais().size() == 6;
        },
        5s))
        << c.tipoLeitora;
    std::vector<Linhas> esperados;
    if (c.validando != nenhum) esperados.push_back(c.validando);
    esperados.push_back(c.mensagem);
    const auto displays = sim_.Displays();
    // Compares only as many leading displays as expected, so later prompts are ignored; if fewer
    // were shown, the sizes differ and the check fails.
    EXPECT_EQ(std::vector<Linhas>(displays.begin(), displays.begin() + std::min(displays.size(), esperados.size())),
              esperados)
        << c.tipoLeitora;
    EXPECT_TRUE(sim_.Reles().empty());
    // Either the prompt is due on the next pass or it has already been shown.
    EXPECT_TRUE(totem->MostrarAproximacao || sim_.DisplayAtual() == kAproxime);
    // The refusal's signal: on 400 ms, off 200 ms (nominal).
    const auto sinais = sim_.Eventos(AlmitecBoardSim::Evento::Tipo::Sinal);
    // The first two signal events must be at least 90% of the nominal 400 ms, scaled by kEscala,
    // apart.
    EXPECT_GE((sinais[1].instante - sinais[0].instante).count(), 400 * kEscala * 0.9);
    // Each case drops its totem and stops the board so the next IniciarPlaca starts a new one.
    totem.reset();
    sim_.Stop();
  }
}

// One totem handles every credential outcome in turn; only Liberado records the exit and pulses
// relay 2, while every other outcome gives the six-event refusal signal and no relay.
TEST_F(AlmitecTotemSaida, CredentialOutcomes) {
  struct Caso {
    Cred resultado;
    Linhas mensagem;
    const char* log;
  };
  const Caso casos[] = {
      {Cred::CartaoInvalido, {"CARTAO INVALIDO", ""}, "Credenciado bloqueado(CARTAO INVALIDO) TOTEM 1"},
      {Cred::CredencialInativa, {"CARTAO CRED. INA", "TIVO"}, "Credenciado bloqueado(CARTAO CRED. INATIVO) TOTEM 1"},
      {Cred::Bloqueado, {"ERRO: SEM MSG", ""}, "Credenciado bloqueado() TOTEM 1"},
      {Cred::SemEntrada, {"SEM ENTRADA", ""}, "Credenciado bloqueado(SEM ENTRADA) TOTEM 1"},
      {Cred::SemCredito, {"SEM CREDITO", ""}, "Credenciado bloqueado(SEM CREDITO) TOTEM 1"},
      {Cred::Liberado, {"ACESSO LIBERADO", ""}, "Credenciado liberado TOTEM 1"},
  };
  IniciarPlaca();
  Parametro("NU_PERIFERICO_ROTATIVO", 5);  // only credential reading
  Parametro("NU_RELE_CRED", 2);
  auto totem = Totem();
  for (const Caso& c : casos) {
    // Clearing the calls and the simulator history per case lets Ler count from zero and the
    // checks see only this read.
    registro_.chamadas.clear();
    registro_.credenciais["500"] = c.resultado;
    sim_.Limpar();
    // Liberado adds RegistrarSaidaCredenciado after the check, so Ler waits for two calls instead
    // of one.
    const int chamadas = c.resultado == Cred::Liberado ? 2 : 1;
    Ler(*totem, 0, "00000001F4\r", chamadas);
    EXPECT_EQ(registro_.chamadas.value(0), "VerificarCredenciado(500)");
    // The prompt that the previous case left for this pass comes first.
    auto displays = sim_.Displays();
    // std::erase removes every prompt entry, wherever it falls, before the outcome's message is
    // compared.
    std::erase(displays, kAproxime);
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays[0], c.mensagem) << c.log;
    EXPECT_EQ(Logs(c.log), 1) << c.log;
    if (c.resultado == Cred::Liberado) {
      EXPECT_EQ(registro_.chamadas.value(1), "RegistrarSaidaCredenciado(500,7)");
      ASSERT_EQ(sim_.Reles().size(), 2u);
      EXPECT_EQ(sim_.Reles()[0].rele, 2);
      EXPECT_TRUE(sim_.Sinais().empty());
    } else {
      EXPECT_TRUE(sim_.Reles().empty());
      EXPECT_EQ(sim_.Sinais().size(), 6u);
    }
    // Granted or refused, the prompt is due on the next pass.
    EXPECT_TRUE(totem->MostrarAproximacao);
  }
}

// With TP_LEITORA_CREDENCIADO set to 2, the read goes to the check as the digits received, not
// converted as 00000001F4 is to 500.
TEST_F(AlmitecTotemSaida, CredentialTextAsRead_WhenTheReaderIsNotHexadecimal) {
  IniciarPlaca();
  Parametro("NU_PERIFERICO_ROTATIVO", 5);
  Parametro("TP_LEITORA_CREDENCIADO", 2);
  auto totem = Totem(false);
  Ler(*totem, 0, "12345678901234\r", 1);
  EXPECT_EQ(registro_.chamadas.value(0), "VerificarCredenciado(12345678901234)");
}

// A throw from RegistrarSaidaRotativo leaves the gate closed, shows the error split over two
// lines, logs the exception text, and keeps the error on screen.
TEST_F(AlmitecTotemSaida, RecordingFails_PayPerUse_ErroValidarRotativo_GateClosed) {
  IniciarPlaca();
  Parametro("NU_PERIFERICO_CREDENCIADO", 5);
  Parametro("NU_RELE_ROTATIVO", 1);
  registro_.tickets["240307090502"] = Situacao::Liberado;
  registro_.falharRegistro = true;
  auto totem = Totem();
  // Two calls: the ticket check and the failing record; with NU_PERIFERICO_CREDENCIADO set to 5,
  // no credential check follows.
  Ler(*totem, 0, "240307090502\r", 2);
  EXPECT_EQ(sim_.DisplayAtual(), (Linhas{"ERRO: validarRot", "ativo"}));
  EXPECT_TRUE(sim_.Reles().empty());
  EXPECT_EQ(Logs("Erro: falha ao gravar a saída"), 1);
  // The error stays on the display: no prompt in the next pass.
  EXPECT_FALSE(totem->MostrarAproximacao);
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), (Linhas{"ERRO: validarRot", "ativo"}));
}

// A throw from RegistrarSaidaCredenciado takes the general error path: the generic error text, the
// refusal signal, no relay, the prompt due again and the links kept.
TEST_F(AlmitecTotemSaida, RecordingFails_Credential_PassErrorHandler) {
  IniciarPlaca();
  Parametro("NU_PERIFERICO_ROTATIVO", 5);
  Parametro("NU_RELE_CRED", 1);
  registro_.credenciais["500"] = Cred::Liberado;
  registro_.falharRegistro = true;
  auto totem = Totem();
  Ler(*totem, 0, "00000001F4\r", 2);
  EXPECT_EQ(sim_.DisplayAtual(), (Linhas{"ERRO: InternalEx", "ecute"}));
  EXPECT_EQ(sim_.Sinais().size(), 6u);
  EXPECT_TRUE(sim_.Reles().empty());
  EXPECT_EQ(Logs("ERRO LIBERAR CREDENCIADO"), 1);
  EXPECT_TRUE(totem->MostrarAproximacao);
  EXPECT_TRUE(sim_.TCPConectado(0));  // the links stay connected
}

// Both reads wait on their links before a single pass, which handles link 01's ticket and then
// link 02's card, each with its own displays.
TEST_F(AlmitecTotemSaida, BothLinksInOnePass_EachHandledAsItsOwn_Link01First) {
  IniciarPlaca();
  Parametro("NU_PERIFERICO_ROTATIVO", 0);     // barcode reader on link 01
  Parametro("NU_PERIFERICO_CREDENCIADO", 1);  // card reader on link 02
  registro_.tickets["240307090502"] = Situacao::MovimentoAberto;
  registro_.credenciais["500"] = Cred::SemEntrada;
  auto totem = Totem(false);
  ASSERT_TRUE(sim_.EnviarTCP(1, "00000001F4\r"));
  ASSERT_TRUE(sim_.EnviarTCP(0, "240307090502\r"));
  // Both reads are on their links before the pass that collects them.
  TSleeper espera;
  // Polls until each link's input buffer holds its whole read: 13 bytes for the 12-digit ticket
  // plus CR, 11 for the 10-character card plus CR.
  ASSERT_TRUE(espera.WaitInSlices(2s, [&](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return totem->Periferico(0)->Connected() && totem->Periferico(0)->InputBufferSize() == 13 &&
           totem->Periferico(1)->Connected() && totem->Periferico(1)->InputBufferSize() == 11;
  }));
  // A single pass, so both calls coming from it shows that one pass serves both links.
  totem->Processar();
  EXPECT_EQ(registro_.chamadas, (QStringList{"VerificarTicket(240307090502)", "VerificarCredenciado(500)"}));
  const auto displays = sim_.Displays();
  ASSERT_GE(displays.size(), 3u);
  EXPECT_EQ(displays[0], kValidandoTicket);
  EXPECT_EQ(displays[1], (Linhas{"Valide o ticket", ""}));
  EXPECT_EQ(displays[2], (Linhas{"SEM ENTRADA", ""}));
}

// Link 01 disabled in the simulator config; a read on link 02 must still be handled.
TEST_F(AlmitecTotemSaida, Link02ReadWhileLink01IsDown) {
  AlmitecBoardSim::Config config;
  config.tcpAtivo[0] = false;
  IniciarPlaca(config);
  Parametro("NU_PERIFERICO_ROTATIVO", 5);
  Parametro("NU_PERIFERICO_CREDENCIADO", 1);
  auto totem = Totem(false);
  Ler(*totem, 1, "00000001F4\r", 1);
  EXPECT_EQ(registro_.chamadas.value(0), "VerificarCredenciado(500)");
}

// Non-hexadecimal text at a card reader: no decision call, the validating screen then the generic
// error, the parse error logged, and the prompt back on the next pass.
TEST_F(AlmitecTotemSaida, UnreadableCard_ErrorShown_LinksKept) {
  IniciarPlaca();
  Parametro("TP_LEITORAACESSO", 0);
  auto totem = Totem();
  ASSERT_TRUE(sim_.EnviarTCP(0, "GHIJ\r"));
  ASSERT_TRUE(sim_.Aguardar(
      [&] {
        totem->Processar();
        return sim_.Sinais().size() == 6;
      },
      5s));
  EXPECT_TRUE(registro_.chamadas.isEmpty());
  const auto displays = sim_.Displays();
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0], kValidandoCartao);
  EXPECT_EQ(displays[1], (Linhas{"ERRO: InternalEx", "ecute"}));
  EXPECT_EQ(Logs(QString::fromUtf8("\"GHIJ\" não é")), 1);
  // A single connection on link 01 means the link was not dropped and reopened after the error.
  EXPECT_EQ(sim_.ConexoesTCP(0), 1);
  totem->Processar();
  EXPECT_EQ(sim_.DisplayAtual(), kAproxime);
}

}  // namespace
