// The server's own driver table and supervisor with two Almitec totems registered in ACS_EQUIPAMENTO:
// the workers of models 8 and 9 start on their own threads, answer their boards, and let one car in
// and out through the car park's records.

#include <gtest/gtest.h>

#include "server/DriversPadrao.h"
#include "server/ZVRServerEquipamento.h"
#include "tests/server/almitec/AlmitecBancoFixture.h"
#include "tests/server/support/Wait.h"

namespace almitec_banco {
namespace {

const Linhas kBoasVindas{" SEJA BEM VINDO ", " APERTE O BOTAO "};
const Linhas kRetire{"RETIRE 0 TICKET", ""};
const Linhas kAproxime{"APROX. O TICKET ", "   DO LEITOR    "};
const Linhas kLiberado{"ACESSO LIBERADO", ""};

constexpr qint64 kEntradaID = 201;
constexpr qint64 kSaidaID = 202;

class AlmitecSupervisorBanco : public AlmitecBancoFixture {
 protected:
  void SetUp() override {
    AlmitecBancoFixture::SetUp();
    base_->Exec("delete from ACS_EQUIPAMENTO");
  }
  void TearDown() override {
    supervisor_.reset();
    saida_.Stop();
    AlmitecBancoFixture::TearDown();
  }

  static void Equipamento(qint64 id, const QString& descricao, int modelo) {
    base_->Insert("ACS_EQUIPAMENTO", "",
                  {{"ID", id},
                   {"DE_EQUIPAMENTO", descricao},
                   {"FL_DEBUG", 1},
                   {"ACS_EQUIPMODELO_ID", modelo},
                   {"GEN_SITUACAO_ID", 1}});
  }
  static void Parametro(qint64 equipamento, const QString& chave, const QVariant& valor) {
    const char* coluna = valor.typeId() == QMetaType::QString ? "PR_CHAR_100" : "PR_INT";
    base_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", equipamento}, {"MM_PARAM", chave}, {coluna, valor}});
  }
  static void Placa(qint64 equipamento, AlmitecBoardSim& sim) {
    Parametro(equipamento, "NU_IPEQUIPAMENTO", QString("127.0.0.1"));
    Parametro(equipamento, "NU_PORTAUDP", sim.PortaUDP());
    Parametro(equipamento, "NU_PORTATCP_01", sim.PortaTCP(0));
    Parametro(equipamento, "NU_PORTATCP_02", sim.PortaTCP(1));
  }
  int LinhasLog(const QString& texto) {
    return base_->Scalar("select count(*) from SYS_LOG where TX_LOG = :T", {{"T", texto}}).toInt();
  }
  static std::vector<Rele> Pulsos(AlmitecBoardSim& sim) {
    std::vector<Rele> r;
    for (const auto& e : sim.Reles()) r.push_back({e.rele, e.ligado});
    return r;
  }

  AlmitecBoardSim& entrada_ = sim_;
  AlmitecBoardSim saida_;
  TZVRDriverRegistry drivers_;
  TBRX_ThreadPtr<TZVRServerEquipamento> supervisor_;
};

TEST_P(AlmitecSupervisorBanco, TotemsOfModels8And9_StartAndLetOneCarInAndOut) {
  AlmitecBoardSim::Config configEntrada;
  configEntrada.perifericoImpressora = 0;  // the printer on link 01; a cut puts the ticket in the mouth
  configEntrada.entradaSensorTicket = 5;
  entrada_.Start(configEntrada);
  saida_.Start(AlmitecBoardSim::Config{});
  Equipamento(kEntradaID, "Totem entrada", 8);
  Placa(kEntradaID, entrada_);
  Parametro(kEntradaID, "NU_BOTAO_ROTATIVO", 1);
  Parametro(kEntradaID, "NU_SENSOR_PESENCA_CARRO", 3);
  Parametro(kEntradaID, "NU_SENSOR_RETIRA_TICKET", 5);
  Parametro(kEntradaID, "NU_RELE_ROTATIVO", 1);
  Equipamento(kSaidaID, "Totem saida", 9);
  Placa(kSaidaID, saida_);
  Parametro(kSaidaID, "NU_PERIFERICO_CREDENCIADO", 1);
  Parametro(kSaidaID, "NU_RELE_ROTATIVO", 2);

  RegistrarDriversPadrao(drivers_);
  EXPECT_EQ(drivers_.Procurar(8)->NomeClasse, "TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1");
  EXPECT_EQ(drivers_.Procurar(9)->NomeClasse, "TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1");
  supervisor_ = TBRX_Thread::New<TZVRServerEquipamento>(true, drivers_);
  supervisor_->Start();
  ASSERT_TRUE(Eventually([&] { return supervisor_->Equipamentos().size() == 2; }));
  // Each board hears from the totem of its model.
  ASSERT_TRUE(entrada_.Aguardar([&] { return entrada_.DisplayAtual() == kBoasVindas; }, 10s));
  ASSERT_TRUE(saida_.Aguardar([&] { return saida_.DisplayAtual() == kAproxime; }, 10s));
  EXPECT_EQ(LinhasLog("Iniciando serviço equipamento Totem entrada"), 1);
  EXPECT_EQ(LinhasLog("Iniciando serviço equipamento Totem saida"), 1);

  // In: a car at the entry, the button, the ticket printed and taken, the gate.
  almitec::TEntradas entradas{};
  entradas[2] = true;
  entradas[0] = true;
  entrada_.SetEntradas(entradas);
  ASSERT_TRUE(entrada_.Aguardar([&] { return !entrada_.Tickets(0).empty() && entrada_.Tickets(0)[0].cortado; }, 10s));
  entrada_.SetEntrada(1, false);
  ASSERT_TRUE(entrada_.Aguardar([&] { return entrada_.DisplayAtual() == kRetire; }, 10s));
  entrada_.RetirarTicket();
  ASSERT_TRUE(entrada_.Aguardar([&] { return entrada_.Reles().size() == 2; }, 10s));
  EXPECT_EQ(Pulsos(entrada_), (std::vector<Rele>{{1, true}, {1, false}}));
  const QString ticket = entrada_.Tickets(0)[0].codigoBarras;
  const QString id = MovtoDe(ticket);
  ASSERT_FALSE(id.isEmpty()) << ticket.toStdString();
  EXPECT_TRUE(entrada_.Tickets(0)[0].linhas.contains("  Tiket: " + id));

  // Out: the ticket at the exit's barcode reader, within the car table's free quarter of an hour.
  ASSERT_TRUE(Eventually([&] { return saida_.TCPConectado(0); }));
  ASSERT_TRUE(saida_.EnviarTCP(0, ticket.toLatin1() + "\r"));
  ASSERT_TRUE(saida_.Aguardar([&] { return saida_.Reles().size() == 2; }, 10s));
  EXPECT_EQ(Pulsos(saida_), (std::vector<Rele>{{2, true}, {2, false}}));
  EXPECT_TRUE(saida_.Aguardar([&] { return saida_.DisplayAtual() == kAproxime; }, 10s));
  EXPECT_EQ(base_->Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_FALSE(base_->Movto(id, "DH_SAIDA").isEmpty());

  // Stopping the supervisor stops both workers; each drops its links on its own thread.
  supervisor_.reset();
  EXPECT_EQ(LinhasLog("Encerrando serviço equipamento Totem entrada"), 1);
  EXPECT_EQ(LinhasLog("Encerrando serviço equipamento Totem saida"), 1);
  EXPECT_TRUE(Eventually([&] { return !saida_.TCPConectado(0) && !entrada_.TCPConectado(0); }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, AlmitecSupervisorBanco, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
}  // namespace almitec_banco
