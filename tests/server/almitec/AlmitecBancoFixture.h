#pragma once

// The Almitec totems against the board simulator and a seeded car park of each kind (the table in
// tests/support/DatabaseKinds.h): the real decisions (AlmitecDecisoesBanco) on the main connection,
// device settings pointing at the simulator.

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Sleeper.h"
#include "tests/domain/AccessFixture.h"
#include "tests/server/almitec/AlmitecTestSupport.h"
#include "tests/support/DatabaseKinds.h"
#include "tools/sim/almitec/AlmitecBoardSim.h"

namespace almitec_banco {

using namespace std::chrono_literals;
using access_fixture::AccessDatabase;
using access_fixture::AccessSeed;
using Linhas = almitec::TAlmitecDisplayLinhas;

/// A relay switch as the simulator saw it: relay number, on (true) or off.
struct Rele {
  int rele = 0;
  bool ligado = false;
  bool operator==(const Rele&) const = default;
};
inline void PrintTo(const Rele& r, std::ostream* os) { *os << "rele" << r.rele << (r.ligado ? " on" : " off"); }

/// The company record the entry ticket prints.
struct Empresa {
  static constexpr const char* kNome = "ESTACIONAMENTO CENTRAL";
  static constexpr const char* kCnpj = "12.345.678/0001-90";
  static constexpr const char* kLogradouro = "Rua das Flores, 100";
  static constexpr const char* kBairro = "Centro";
  static constexpr const char* kCidade = "São Paulo";
  static constexpr const char* kUf = "SP";
};

class AlmitecBancoFixture : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  static constexpr qint64 kEquipID = 81;
  static constexpr double kEscala = 0.1;

  /// The seeded car park of the test's kind, made by the kind's first test.
  void IniciarBase() {
    if (base_ && base_->db.kind() == GetParam()) return;
    if (base_) base_->app->Empresa = nullptr;
    empresa_.reset();
    base_.reset();
    base_ = std::make_unique<AccessDatabase>("almitec_banco", GetParam());
    seed_ = base_->SeedStandard();
    base_->Insert("SEG_EMPRESA", "GEN_SEG_EMPRESA_ID",
                  {{"NM_EMPRESA", Empresa::kNome},
                   {"NU_CNPJ", Empresa::kCnpj},
                   {"DE_LOGRADOURO", Empresa::kLogradouro},
                   {"DE_BAIRRO", Empresa::kBairro},
                   {"DE_CIDADE", QString::fromUtf8(Empresa::kCidade)},
                   {"DE_UF", Empresa::kUf}});
    // The company record as the server holds it: one query opened at start.
    empresa_ = base_->Conn().NewQuery("select * from SEG_EMPRESA order by ID");
    empresa_->Open();
    base_->app->Empresa = empresa_.get();
    Semear();
  }
  /// Rows a suite adds to the seed.
  virtual void Semear() {}
  static void TearDownTestSuite() {
    if (base_) base_->app->Empresa = nullptr;
    empresa_.reset();
    base_.reset();
  }

  void SetUp() override {
    IniciarBase();
    escalaAnterior_ = TClock::Scale();
    TClock::SetScale(kEscala);
    Limpar();
  }
  void TearDown() override {
    sim_.Stop();
    RemoverFalhas();
    TClock::SetScale(escalaAnterior_);
  }

  /// Movements, device settings, log lines and test triggers gone; the seed's settings back.
  void Limpar() {
    RemoverFalhas();
    base_->Exec("delete from VUVAV_MOVTO");
    base_->Exec("delete from ACS_EQUIP_PARAMS");
    base_->Exec("delete from SYS_LOG");
    base_->Exec("update ACS_CREDENCIADO set DH_ULT_ACESSO = null");
    base_->ApplySettings(seed_);
  }

  /// Starts the simulator and points the device's board settings at it.
  void IniciarPlaca(const AlmitecBoardSim::Config& config) {
    sim_.Start(config);
    Parametro("NU_IPEQUIPAMENTO", QString("127.0.0.1"));
    Parametro("NU_PORTAUDP", sim_.PortaUDP());
    Parametro("NU_PORTATCP_01", config.tcpAtivo[0] ? sim_.PortaTCP(0) : 0);
    Parametro("NU_PORTATCP_02", config.tcpAtivo[1] ? sim_.PortaTCP(1) : 0);
  }
  static void Parametro(const QString& chave, int valor) {
    base_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", kEquipID}, {"MM_PARAM", chave}, {"PR_INT", valor}});
  }
  static void Parametro(const QString& chave, const QString& valor) {
    base_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", kEquipID}, {"MM_PARAM", chave}, {"PR_CHAR_100", valor}});
  }

  /// A worker set up as the supervisor does it.
  template <class T, class... Args>
  std::unique_ptr<T> Criar(Args&&... args) {
    auto w = std::make_unique<T>(std::forward<Args>(args)...);
    w->SetID(kEquipID);
    w->FDescricao = "TOTEM BANCO";
    w->FDebug = true;
    w->CarregarParametros();
    return w;
  }

  // ---- Database failures, made by triggers of the test ----

  enum class Falha {
    Nenhuma,
    AoGravarMovto,     // every insert of a movement fails
    AoAtualizarMovto,  // every update of a movement fails
    AoConfirmarMovto,  // the commit of every transaction that wrote a movement fails (its statements work)
  };
  /// Whether the test's kind can make the failure: SQLite has nothing that fails a commit on its own.
  static bool PodeProvocar(Falha falha) {
    return falha != Falha::AoConfirmarMovto || base_->db.kind() == TestDatabase::Kind::Firebird;
  }
  /// Makes every later statement of the kind fail as asked, until RemoverFalhas.
  static void Provocar(Falha falha) {
    const bool firebird = base_->db.kind() == TestDatabase::Kind::Firebird;
    if (firebird && falha != Falha::Nenhuma) CriarExcecao();
    switch (falha) {
      case Falha::Nenhuma:
        return;
      case Falha::AoGravarMovto:
        base_->Exec(firebird ? "create trigger TESTE_FALHA_INSERT for VUVAV_MOVTO active before insert position 0 as "
                               "begin exception TESTE_FALHA; end"
                             : "create trigger TESTE_FALHA_INSERT before insert on VUVAV_MOVTO "
                               "begin select raise(abort, 'falha provocada pelo teste'); end");
        return;
      case Falha::AoAtualizarMovto:
        base_->Exec(firebird ? "create trigger TESTE_FALHA_UPDATE for VUVAV_MOVTO active before update position 0 as "
                               "begin exception TESTE_FALHA; end"
                             : "create trigger TESTE_FALHA_UPDATE before update on VUVAV_MOVTO "
                               "begin select raise(abort, 'falha provocada pelo teste'); end");
        return;
      case Falha::AoConfirmarMovto:
        ASSERT_TRUE(firebird) << "no failing commit on this kind";
        base_->Exec(
            "create trigger TESTE_MARCA_MOVTO for VUVAV_MOVTO active after insert or update position 0 as "
            "begin rdb$set_context('USER_TRANSACTION', 'TESTE_FALHA', '1'); end");
        base_->Exec(
            "create trigger TESTE_FALHA_COMMIT active on transaction commit position 0 as "
            "begin if (rdb$get_context('USER_TRANSACTION', 'TESTE_FALHA') = '1') then exception TESTE_FALHA; end");
        NovasSessoes();
        return;
    }
  }
  static void RemoverFalhas() {
    if (base_->db.kind() != TestDatabase::Kind::Firebird) {
      for (const char* trigger : {"TESTE_FALHA_INSERT", "TESTE_FALHA_UPDATE"})
        base_->Exec(QString("drop trigger if exists ") + trigger);
      return;
    }
    if (!base_->Scalar("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TESTE_FALHA_COMMIT'").isEmpty()) {
      // A commit the database refused leaves its transaction open on the server, holding its row
      // locks, once the client has dropped the handle (the Firebird driver does). Ending every other
      // session of this database rolls such transactions back.
      base_->Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection");
      NovasSessoes();
    }
    for (const char* trigger :
         {"TESTE_FALHA_INSERT", "TESTE_FALHA_UPDATE", "TESTE_MARCA_MOVTO", "TESTE_FALHA_COMMIT"}) {
      if (!base_->Scalar("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = :N", {{"N", trigger}}).isEmpty())
        base_->Exec(QString("drop trigger ") + trigger);
    }
    if (!base_->Scalar("select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = 'TESTE_FALHA'").isEmpty())
      base_->Exec("drop exception TESTE_FALHA");
    NovasSessoes();
  }

  // ---- What happened ----

  std::vector<Rele> Reles() {
    std::vector<Rele> r;
    for (const auto& e : sim_.Reles()) r.push_back({e.rele, e.ligado});
    return r;
  }
  /// Log lines that contain `texto`.
  static int Logs(const QString& texto) {
    auto q = base_->Conn().NewQuery("select TX_LOG from SYS_LOG");
    q->Open();
    int n = 0;
    for (; !q->Eof(); q->Next()) n += q->FieldByName("TX_LOG").AsString().contains(texto, Qt::CaseInsensitive);
    return n;
  }
  static int Movtos() { return base_->Scalar("select count(*) from VUVAV_MOVTO").toInt(); }
  /// The ID of the only movement of a number; empty when there is none.
  static QString MovtoDe(const QString& numero) {
    return base_->Scalar("select ID from VUVAV_MOVTO where NU_SMARTCARD = :N", {{"N", numero}});
  }
  static QString UltimoAcesso(const access_fixture::Credential& c) {
    return base_->Scalar("select DH_ULT_ACESSO from ACS_CREDENCIADO where ID = :ID",
                         {{"ID", c.credenciadoID.toLongLong()}});
  }
  /// The number a card reader sends for a decimal card number: ten hexadecimal digits.
  static QByteArray Hex(const QString& numeroDecimal) {
    return QString::number(numeroDecimal.toLongLong(), 16).toUpper().rightJustified(10, '0').toLatin1();
  }

  static inline std::unique_ptr<AccessDatabase> base_;
  static inline AccessSeed seed_;
  static inline std::unique_ptr<TSQLQuery> empresa_;
  AlmitecBoardSim sim_;
  double escalaAnterior_ = 1.0;

 private:
  /// A session loads the database's commit triggers when it attaches: the pooled sessions of the
  /// main connection are replaced, so that every transaction from now on sees the current ones.
  static void NovasSessoes() { base_->Conn().Connect(); }
  static void CriarExcecao() {
    if (base_->Scalar("select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = 'TESTE_FALHA'").isEmpty())
      base_->Exec("create exception TESTE_FALHA 'falha provocada pelo teste'");
  }
};

}  // namespace almitec_banco
