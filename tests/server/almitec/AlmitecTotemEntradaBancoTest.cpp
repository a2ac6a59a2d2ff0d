// The entry totem end to end: board simulator on loopback, real decisions on a seeded car park of
// each kind. Each case drives one vehicle and checks the display, the relays, the printed bytes and the
// rows.

#include <gtest/gtest.h>

#include <cstdlib>

#include "server/equipment/almitec/AlmitecDecisoesBanco.h"
#include "server/equipment/almitec/AlmitecTicket.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemEntradasec_dsdt_v1.h"
#include "tests/server/almitec/AlmitecBancoFixture.h"

namespace almitec_banco {
namespace {

using almitec::TEntradas;

using Totem = TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1;

/// Board inputs and relays as the totem is wired in these tests.
constexpr int kBotao = 1;
constexpr int kSensorCarro = 3;
constexpr int kSensorMoto = 4;
constexpr int kSensorTicket = 5;
constexpr int kReleRotativo = 1;
constexpr int kReleCredenciado = 2;

const Linhas kBoasVindas{" SEJA BEM VINDO ", " APERTE O BOTAO "};
const Linhas kImprimindo{"AGUARDE IMPRIMIN", "DO TICKET"};
const Linhas kRetire{"RETIRE 0 TICKET", ""};
const Linhas kLiberado{"ACESSO LIBERADO", ""};
const Linhas kSemImpressora{" SEM IMPRESSORA ", "  CONFIGURADA   "};
const Linhas kErroTicket{" ERRO AO GERAR  ", "   TICKET     "};
const Linhas kCartaoInvalido{"CARTAO INVALIDO", ""};

class TotemEntradaBanco : public Totem {
 public:
  TotemEntradaBanco() : Totem(std::make_unique<TZVRAlmitecEntradaDecisoesBanco>()) {}
  using Totem::Processar;
  bool Ocioso() const { return !AguardandoImpressao && !AguardandoRetirada && !LiberarCancela; }
};

class AlmitecTotemEntradaBanco : public AlmitecBancoFixture {
 protected:
  void Semear() override {
    cartaoInativo_ = base_->AddCredential({.numero = "3000000002", .cartaoAtivo = false});
    base_->AddSmartcard("3000000003");  // registered, bound to no credential
  }

  /// The totem wired as above, its links open and the welcome shown; the simulator's record emptied.
  std::unique_ptr<TotemEntradaBanco> Ligar(bool impressora) {
    AlmitecBoardSim::Config config;
    config.tcpAtivo[0] = impressora;  // the printer on link 01
    IniciarPlaca(config);
    Parametro("NU_BOTAO_ROTATIVO", kBotao);
    Parametro("NU_PERIFERICO_ROTATIVO", 0);
    Parametro("NU_PERIFERICO_CREDENCIADO", 1);  // the card reader on link 02
    Parametro("NU_SENSOR_PESENCA_CARRO", kSensorCarro);
    Parametro("NU_SENSOR_PESENCA_MOTO", kSensorMoto);
    Parametro("NU_SENSOR_RETIRA_TICKET", kSensorTicket);
    Parametro("NU_RELE_ROTATIVO", kReleRotativo);
    Parametro("NU_RELE_CRED", kReleCredenciado);
    auto totem = Criar<TotemEntradaBanco>();
    totem->Processar();
    EXPECT_TRUE(sim_.Aguardar([&] { return sim_.DisplayAtual() == kBoasVindas; }, 2s));
    sim_.Limpar();
    return totem;
  }

  /// Runs passes until the totem is idle again, then one more for the welcome text. A ticket cut
  /// while the totem waits for it shows at the mouth's sensor; it is taken when `retirar`.
  void AteOcioso(TotemEntradaBanco& totem, bool retirar) {
    std::size_t cortados = 0;
    for (int i = 0; i < 200; ++i) {
      totem.Processar();
      const std::size_t agora = CortadosImpressora();
      if (agora > cortados && totem.AguardandoImpressao) {
        cortados = agora;
        sim_.SetEntrada(kSensorTicket, true);
      }
      if (retirar && totem.AguardandoRetirada && sim_.Entradas()[kSensorTicket - 1])
        sim_.SetEntrada(kSensorTicket, false);
      if (totem.Ocioso()) break;
    }
    ASSERT_TRUE(totem.Ocioso());
    totem.Processar();
  }

  std::size_t CortadosImpressora() {
    std::size_t n = 0;
    for (const auto& t : sim_.Tickets(0)) n += t.cortado;
    return n;
  }

  static inline access_fixture::Credential cartaoInativo_;
};

TEST_P(AlmitecTotemEntradaBanco, Cases) {
  enum class Acao { Botao, Cartao };
  enum class Registro { Nenhum, Ticket, Cartao };
  struct Caso {
    const char* nome;
    Acao acao = Acao::Botao;
    bool carro = true;  // the car sensor sees a vehicle
    bool moto = false;  // the motorcycle sensor sees a vehicle
    bool impressora = true;
    bool retirar = true;  // the driver takes the ticket
    Falha falha = Falha::Nenhuma;
    QString cartao{};  // the card read (decimal)
    // What the case must show.
    std::vector<Linhas> displays{};
    std::vector<Rele> reles{};
    int sinais = 0;
    bool impresso = false;
    Registro registro = Registro::Nenhum;
    QString tabela{};  // price table of the recorded movement
  };
  const std::vector<Rele> kPulsoRotativo{{kReleRotativo, true}, {kReleRotativo, false}};
  const std::vector<Rele> kPulsoCredenciado{{kReleCredenciado, true}, {kReleCredenciado, false}};
  const Caso casos[] = {
      {.nome = "button with a car, ticket taken",
       .displays = {kImprimindo, kRetire, kLiberado, kBoasVindas},
       .reles = kPulsoRotativo,
       .impresso = true,
       .registro = Registro::Ticket,
       .tabela = seed_.tabelaCarro},
      {.nome = "button with a motorcycle, ticket taken",
       .carro = false,
       .moto = true,
       .displays = {kImprimindo, kRetire, kLiberado, kBoasVindas},
       .reles = kPulsoRotativo,
       .impresso = true,
       .registro = Registro::Ticket,
       .tabela = seed_.tabelaMoto},
      {.nome = "button without a vehicle", .carro = false},
      {.nome = "ticket never taken",
       .retirar = false,
       .displays = {kImprimindo, kRetire, kBoasVindas},
       .impresso = true,
       .registro = Registro::Ticket,
       .tabela = seed_.tabelaCarro},
      {.nome = "no printer", .impressora = false, .displays = {kSemImpressora, kBoasVindas}, .sinais = 6},
      {.nome = "database refuses the movement",
       .falha = Falha::AoGravarMovto,
       .displays = {kImprimindo, kErroTicket, kBoasVindas},
       .sinais = 6},
      {.nome = "database fails the commit after printing",
       .falha = Falha::AoConfirmarMovto,
       .displays = {kImprimindo, kErroTicket, kBoasVindas},
       .sinais = 6,
       .impresso = true},
      {.nome = "credential card",
       .acao = Acao::Cartao,
       .cartao = seed_.cartaoNumero,
       .displays = {kLiberado, kBoasVindas},
       .reles = kPulsoCredenciado,
       .registro = Registro::Cartao,
       .tabela = seed_.tabelaCarro},
      {.nome = "inactive card",
       .acao = Acao::Cartao,
       .cartao = "3000000002",
       .displays = {kCartaoInvalido},
       .sinais = 6},
      {.nome = "card without credential", .acao = Acao::Cartao, .cartao = "3000000003"},
      {.nome = "unknown card",
       .acao = Acao::Cartao,
       .cartao = "3000000099",
       .displays = {kCartaoInvalido},
       .sinais = 6},
      {.nome = "card read without a vehicle", .acao = Acao::Cartao, .carro = false, .cartao = seed_.cartaoNumero},
  };

  for (const Caso& c : casos) {
    if (!PodeProvocar(c.falha)) continue;
    SCOPED_TRACE(c.nome);
    Limpar();
    Provocar(c.falha);
    auto totem = Ligar(c.impressora);

    TEntradas entradas{};
    entradas[kSensorCarro - 1] = c.carro;
    entradas[kSensorMoto - 1] = c.moto;
    if (c.acao == Acao::Botao) {
      entradas[kBotao - 1] = true;  // the driver presses the button...
      sim_.SetEntradas(entradas);
      totem->Processar();
      sim_.SetEntrada(kBotao, false);  // ...and lets it go
      AteOcioso(*totem, c.retirar);
    } else {
      sim_.SetEntradas(entradas);
      totem->Processar();
      ASSERT_TRUE(sim_.EnviarTCP(1, Hex(c.cartao) + "\r"));
      for (int i = 0; i < 5; ++i) totem->Processar();
      AteOcioso(*totem, true);
    }

    EXPECT_EQ(sim_.Displays(), c.displays);
    EXPECT_EQ(Reles(), c.reles);
    EXPECT_EQ(static_cast<int>(sim_.Sinais().size()), c.sinais);

    // A database failure is the one the test made, and it was logged.
    EXPECT_EQ(Logs("falha provocada pelo teste") > 0, c.falha != Falha::Nenhuma);

    const auto tickets = sim_.Tickets(0);
    ASSERT_EQ(tickets.size(), c.impresso ? 1u : 0u);
    EXPECT_EQ(Movtos(), c.registro == Registro::Nenhum ? 0 : 1);
    if (c.registro == Registro::Nenhum) {
      EXPECT_TRUE(base_->Scalar("select count(*) from ACS_CREDENCIADO where DH_ULT_ACESSO is not null").toInt() == 0);
      continue;
    }
    const QString numero = c.registro == Registro::Ticket ? tickets.at(0).codigoBarras : c.cartao;
    const QString id = MovtoDe(numero);
    ASSERT_FALSE(id.isEmpty()) << numero.toStdString();
    EXPECT_EQ(base_->Movto(id, "FL_STATUS_ACESSO"), "1");
    EXPECT_EQ(base_->Movto(id, "SEG_USUARIO_ID_ENTRADA"), "1");
    EXPECT_EQ(base_->Movto(id, "DE_PLACA"), "SEMPLACA");
    EXPECT_TRUE(base_->Movto(id, "DH_SAIDA").isEmpty());
    EXPECT_EQ(base_->Movto(id, "VUVAV_TABELAPRECO_ID"), c.tabela);
    const TDateTime entrada = base_->MovtoDateTime(id, "DH_ENTRADA");
    EXPECT_LT(std::abs(entrada.MinutesUntil(base_->Now())), 2);
    if (c.registro == Registro::Ticket) {
      // The printed ticket, byte for byte, is the movement's: its ID, entry time and number.
      almitec::TAlmitecTicketEntrada t;
      t.nomeEmpresa = Empresa::kNome;
      t.cnpj = Empresa::kCnpj;
      t.logradouro = Empresa::kLogradouro;
      t.bairro = Empresa::kBairro;
      t.cidade = QString::fromUtf8(Empresa::kCidade);
      t.uf = Empresa::kUf;
      t.movimentoID = id;
      t.entrada = entrada;
      t.numeroTicket = numero;
      EXPECT_EQ(sim_.RecebidoTCP(0), almitec::AlmitecTicketEntrada(t).Bytes());
      EXPECT_TRUE(tickets.at(0).linhas.contains("Sao Paulo - SP"));
      EXPECT_EQ(numero.size(), 12);
      EXPECT_TRUE(UltimoAcesso(seed_.cartao).isEmpty());
    } else {
      EXPECT_EQ(base_->Movto(id, "ACS_CRED_SMARTCARD_ID"), seed_.cartao.credSmartcardID);
      EXPECT_EQ(base_->Movto(id, "FAT_CONTRATO_ID"), seed_.cartao.contratoID);
      EXPECT_FALSE(UltimoAcesso(seed_.cartao).isEmpty());
    }
    // The car's table has a 15-minute free band: the release time is the end of it.
    const TDateTime liberado = base_->MovtoDateTime(id, "DH_LIBERADO");
    EXPECT_EQ(entrada.MinutesUntil(liberado), c.tabela == seed_.tabelaCarro ? 15 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AlmitecTotemEntradaBanco, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
}  // namespace almitec_banco
