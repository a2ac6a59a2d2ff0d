#pragma once

// A car park's database as the kiosk meets it: the standard price tables and settings, the company,
// the terminal's user with the right to open its operator cash register, and open tickets.
//
//   KioskDatabase base("kiosk_lookup");
//   KioskSeed seed = base.SeedKiosk();
//   base.AddMovto({.numero = "250101120000", .entrada = base.Now().AddMinutes(-40), .tabelaID =
//   seed.acesso.tabelaCarro});

#include <QString>

#include "tests/domain/AccessFixture.h"

namespace kiosk_fixture {

/// What SeedKiosk made.
struct KioskSeed {
  access_fixture::AccessSeed acesso{};
  QString perfil{};
  QString usuario{};  // the terminal's user, allowed to open its operator register
  QString login{};
  QString senha{};
  QString funcaoAbrirCaixa{};  // the screen function that opening an operator register asks for
};

class KioskDatabase : public access_fixture::AccessDatabase {
 public:
  static constexpr const char* kLogin = "quiosque01";
  static constexpr const char* kSenha = "s3nh@";

  explicit KioskDatabase(const QString& name) : AccessDatabase(name) {}

  KioskSeed SeedKiosk() {
    KioskSeed s;
    s.acesso = SeedStandard();
    Insert("SEG_EMPRESA", "GEN_SEG_EMPRESA_ID", {{"NM_EMPRESA", "Estacionamento de Teste"}, {"GEN_SITUACAO_ID", 1}});
    s.perfil = Insert("SEG_PERFIL", "GEN_SEG_PERFIL_ID", {{"NM_PERFIL", "Quiosque"}, {"GEN_SITUACAO_ID", 1}});
    s.login = kLogin;
    s.senha = kSenha;
    s.usuario = AddUser(s.login, s.senha, s.perfil);
    const QString tela =
        Insert("SEG_TELA", "GEN_SEG_TELA_ID",
               {{"NM_SIGLA_TELA", "FRM_CAIXA_OPERADOR"}, {"SEG_SISTEMA_ID", 1}, {"GEN_SITUACAO_ID", 1}});
    s.funcaoAbrirCaixa = Insert(
        "SEG_TELA_FUNCAO", "GEN_SEG_TELA_FUNCAO_ID",
        {{"NM_SIGLA_FUNCAO", "FN_CAIXA_OPERADOR_ABRIR"}, {"SEG_TELA_ID", tela.toLongLong()}, {"GEN_SITUACAO_ID", 1}});
    Grant(s.perfil, s.funcaoAbrirCaixa);
    return s;
  }

  QString AddUser(const QString& login, const QString& senha, const QString& perfil) {
    return Insert("SEG_USUARIO", "GEN_SEG_USUARIO_ID",
                  {{"NM_LOGIN", login},
                   {"DE_SENHA", senha},
                   {"NM_USUARIO", "Usuario " + login},
                   {"SEG_PERFIL_ID", perfil.toLongLong()},
                   {"GEN_SITUACAO_ID", 1}});
  }

  void Grant(const QString& perfil, const QString& funcao) {
    Insert("SEG_PERFIL_TELA_FUNCAO", "GEN_SEG_PERFIL_TELA_FUNCAO_ID",
           {{"SEG_PERFIL_ID", perfil.toLongLong()},
            {"SEG_TELA_FUNCAO_ID", funcao.toLongLong()},
            {"GEN_SITUACAO_ID", 1},
            {"FL_LIBERADO", 1}});
  }
  void Revoke(const QString& perfil) {
    Exec("delete from SEG_PERFIL_TELA_FUNCAO where SEG_PERFIL_ID = :P", {{"P", perfil.toLongLong()}});
  }

  int Count(const QString& table, const QString& where = QString()) {
    return Scalar("select count(*) from " + table + (where.isEmpty() ? QString() : " where " + where)).toInt();
  }
};

}  // namespace kiosk_fixture
