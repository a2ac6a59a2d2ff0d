#pragma once

// End-to-end fixture of the Henry access decision: a seeded database of each kind (the table in
// tests/support/DatabaseKinds.h), the controller simulator on a loopback port and the real Henry
// worker between them, as the supervisor sets it up.
// Each case starts a worker with its own settings, prepares rows, sends one request and checks the
// answer the simulator got and the rows the decision left.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Sleeper.h"
#include "server/equipment/henry/HenryFrame.h"
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"
#include "tests/domain/AccessFixture.h"
#include "tests/server/support/Wait.h"
#include "tests/support/DatabaseKinds.h"
#include "tools/sim/henry/HenrySimulator.h"

namespace decisao {

using namespace std::chrono_literals;
using access_fixture::AccessDatabase;
using access_fixture::AccessSeed;
using access_fixture::Credential;
using access_fixture::CredentialRow;
using access_fixture::MovtoRow;
using Kind = HenrySimulator::Received::Kind;
using Mode = HenrySimulator::ReplyMode;

/// Waits run at a tenth of their length: the 1 s reply window takes 100 ms, the 5 s pause 500 ms.
constexpr double kEscala = 0.1;
/// The controller's clock in every request, and the code an entry controller makes of it.
inline const QString kHoraEquipamento = QStringLiteral("12/05/2024 10:20:30");
inline const QString kCodigoHoraEquipamento = QStringLiteral("240512302010");
/// Index of the requests the cases send (answers echo it; the error text goes to "01").
inline const QString kIndice = QStringLiteral("07");

/// The real Henry worker, counting the messages its decision has finished with (answered and
/// committed, or failed and rolled back), and able to run a step on its own thread.
class HenryObservado : public TZVREquipServiceHenry8x {
 public:
  int Concluidas() const { return concluidas_.load(); }
  TVekDBConnection& Conexao() { return *FConn; }
  /// Runs `fn` on the worker's thread at the start of its next pass and waits for it.
  void NoTrabalhador(std::function<void(HenryObservado&)> fn) {
    std::promise<void> feito;
    auto rodou = feito.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gancho_ = [&, fn] {
        fn(*this);
        feito.set_value();
      };
    }
    ASSERT_EQ(rodou.wait_for(10s), std::future_status::ready);
  }

 protected:
  void Processar() override {
    std::function<void()> gancho;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gancho.swap(gancho_);
    }
    if (gancho) gancho();
    TZVREquipServiceHenry8x::Processar();
  }
  void ProcessarRequisicao(const henry::THenryRequisicao& requisicao) override {
    try {
      TZVREquipServiceHenry8x::ProcessarRequisicao(requisicao);
    } catch (...) {
      ++concluidas_;
      throw;
    }
    ++concluidas_;
  }

 private:
  std::atomic<int> concluidas_{0};
  std::mutex mutex_;
  std::function<void()> gancho_;
};

/// A device's settings (ACS_EQUIP_PARAMS) and model.
struct Equipamento {
  int modelo = 1;
  int expedidor = 2;  // TP_EXPEDIDORACESSO: 2 ticket, 0 or 1 card
  int leitoraAcesso = 3;
  int leitoraCredenciado = 4;
  int tempoValidade = 10;
  bool debug = false;
  /// NU_PORTASERVICE, when above 0, and TX_IPS_PORTASERVICE: the command port and who may use it.
  int portaComando = 0;
  const char* ipsComando = "127.0.0.1";
};

/// What the controller showed for one request.
struct Resposta {
  Kind tipo = Kind::Other;  // Release, Message, or Other for no answer at all
  int codigo = 0;           // release code
  QString mensagem;         // display text
};

inline Resposta Liberacao(int codigo = 1) { return {Kind::Release, codigo, {}}; }
inline Resposta Mensagem(const QString& texto) { return {Kind::Message, 0, texto}; }
inline Resposta Nenhuma() { return {}; }

class DecisaoTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  static void TearDownTestSuite() { db_.reset(); }

  void SetUp() override {
    // One seeded database per kind, made by the kind's first test.
    if (!db_ || db_->db.kind() != GetParam()) {
      db_.reset();
      db_ = std::make_unique<AccessDatabase>("henry_decisao", GetParam());
      seed_ = db_->SeedStandard();
    }
    escalaAnterior_ = TClock::Scale();
    TClock::SetScale(kEscala);
    Limpar();
  }
  void TearDown() override {
    worker_.reset();
    sim_.Stop();
    TClock::SetScale(escalaAnterior_);
  }

  /// Movements, receivables, log rows and device settings of the previous case go; the settings of
  /// the seed come back.
  void Limpar() {
    db_->Exec("delete from VUVAV_CONVENIORECEBER");
    db_->Exec("delete from VUVAV_MOVTO");
    db_->Exec("delete from SYS_LOG");
    db_->Exec("delete from ACS_EQUIP_PARAMS");
    db_->ApplySettings(seed_);
  }

  /// Starts the simulator (with `aoReceber` called for every frame it gets) and a worker with the
  /// device's settings, and waits until the worker is connected (its first clock set arrived).
  void Iniciar(const Equipamento& e, std::function<void(const HenrySimulator::Received&)> aoReceber = {}) {
    worker_.reset();
    sim_.Stop();
    sim_.OnReceived = std::move(aoReceber);
    const quint16 porta = sim_.Start(0);
    const qint64 id = ++ultimoEquipamento_;
    Param(id, "TP_EXPEDIDORACESSO", e.expedidor);
    Param(id, "NU_LEITORAACESSO", e.leitoraAcesso);
    Param(id, "NU_LEITORACREDENCIADO", e.leitoraCredenciado);
    Param(id, "NU_TEMPOVALIDADE", e.tempoValidade);
    Param(id, "NU_PORTA", porta);
    if (e.portaComando > 0) {
      Param(id, "NU_PORTASERVICE", e.portaComando);
      db_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", id}, {"MM_PARAM", "TX_IPS_PORTASERVICE"}, {"PR_CHAR_100", e.ipsComando}});
    }
    db_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                {{"ACS_EQUIP_ID", id}, {"MM_PARAM", "NU_IPEQUIPAMENTO"}, {"PR_CHAR_100", "127.0.0.1"}});
    worker_ = TBRX_Thread::New<HenryObservado>(true);
    worker_->SetID(id);
    worker_->FDescricao = "Cancela " + QString::number(id);
    worker_->FModelo = e.modelo;
    worker_->FDebug = e.debug;
    worker_->CarregarParametros();
    worker_->Start();
    ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 10s));
  }

  /// Sends one request and waits until the decision has finished with it and the controller has got
  /// the `esperados` frames the case expects; returns what the controller was sent for the request
  /// (clock sets left out).
  std::vector<HenrySimulator::Received> Enviar(const QString& numero, int leitora, size_t esperados,
                                               const QString& tipo = henry::kTipoAcesso,
                                               const QString& indice = kIndice) {
    return EnviarTexto(HenrySimulator::RequestText(indice, tipo, numero, kHoraEquipamento, leitora), esperados);
  }
  std::vector<HenrySimulator::Received> EnviarTexto(const QString& texto, size_t esperados) {
    auto novos = [&, antes = sim_.ReceivedFrames().size()] {
      const auto todos = sim_.ReceivedFrames();
      std::vector<HenrySimulator::Received> r;
      for (size_t i = antes; i < todos.size(); ++i)
        if (todos[i].kind != Kind::Clock) r.push_back(todos[i]);
      return r;
    };
    const int concluidas = worker_->Concluidas();
    sim_.SendRaw({henry::EncodeFrame(henry::TextoParaBytes(texto))});
    EXPECT_TRUE(Eventually([&] { return worker_->Concluidas() > concluidas; }, 10s)) << texto.toStdString();
    // A display text is written without waiting for the controller: give it time to arrive, and a
    // little more to show that nothing else follows.
    Eventually([&] { return novos().size() >= esperados; }, 5s);
    std::this_thread::sleep_for(50ms);
    return novos();
  }

  /// Checks that the controller got exactly the expected answer, at the request's index.
  static void ConferirResposta(const std::vector<HenrySimulator::Received>& got, const Resposta& esperada,
                               const QString& indice = kIndice) {
    if (esperada.tipo == Kind::Other) {
      EXPECT_TRUE(got.empty()) << "unexpected: " << (got.empty() ? "" : got.front().text.toStdString());
      return;
    }
    ASSERT_EQ(got.size(), 1u) << (got.empty() ? "no answer" : got.back().text.toStdString());
    EXPECT_EQ(got[0].kind, esperada.tipo) << got[0].text.toStdString();
    EXPECT_EQ(got[0].index, indice);
    if (esperada.tipo == Kind::Release) {
      EXPECT_EQ(got[0].releaseCode, esperada.codigo);
    } else {
      EXPECT_EQ(got[0].message, esperada.mensagem);
    }
  }

  // ---- rows

  static int Contar(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {}) {
    return db_->Scalar(sql, params).toInt();
  }
  static int Movtos() { return Contar("select count(*) from VUVAV_MOVTO"); }
  static int MovtosAbertos(const QString& numero) {
    return Contar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD = :N and DH_SAIDA is null", {{"N", numero}});
  }
  /// The ID of the one movement of the number (empty when there is none or several).
  static QString MovtoDe(const QString& numero) {
    if (Contar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD = :N", {{"N", numero}}) != 1) return {};
    return db_->Scalar("select ID from VUVAV_MOVTO where NU_SMARTCARD = :N", {{"N", numero}});
  }
  static bool Saiu(const QString& movtoID) {
    return !db_->Movto(movtoID, "DH_SAIDA").isEmpty() && db_->Movto(movtoID, "FL_STATUS_ACESSO") == "4" &&
           db_->Movto(movtoID, "SEG_USUARIO_ID_SAIDA") == "1";
  }
  static bool EstaAberto(const QString& movtoID) {
    return db_->Movto(movtoID, "DH_SAIDA").isEmpty() && db_->Movto(movtoID, "FL_STATUS_ACESSO") == "1";
  }
  static QString UltimoAcesso(const Credential& c) {
    return db_->Scalar("select DH_ULT_ACESSO from ACS_CREDENCIADO where ID = :ID",
                       {{"ID", c.credenciadoID.toLongLong()}});
  }
  static QStringList Logs() {
    QStringList rows;
    auto q = App()->Conexao->NewQuery("select TX_LOG from SYS_LOG order by ID");
    q->Open();
    while (!q->Eof()) {
      rows << q->FieldByName("TX_LOG").AsString();
      q->Next();
    }
    return rows;
  }

  /// A card number no other case has used.
  static QString NovoCartao() { return QString::number(4100000000LL + (++ultimoCartao_)); }
  /// A ticket number no other case has used (12 digits, as the kiosk's and the totems' tickets).
  static QString NovoTicket() { return QString::number(250000000000LL + (++ultimoCartao_)); }

  static std::unique_ptr<AccessDatabase> db_;
  static AccessSeed seed_;
  static inline qint64 ultimoEquipamento_ = 100;
  static inline qint64 ultimoCartao_ = 0;

  HenrySimulator sim_;
  TBRX_ThreadPtr<HenryObservado> worker_;
  double escalaAnterior_ = 1.0;

 private:
  static void Param(qint64 id, const QString& chave, int valor) {
    db_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                {{"ACS_EQUIP_ID", id}, {"MM_PARAM", chave}, {"PR_INT", valor}});
  }
};

inline std::unique_ptr<AccessDatabase> DecisaoTest::db_;
inline AccessSeed DecisaoTest::seed_;

}  // namespace decisao
