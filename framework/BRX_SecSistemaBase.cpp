#include "framework/BRX_SecSistemaBase.h"

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"

namespace {
// Screen and function codes are looked up without surrounding blanks and control characters.
QString SemBrancos(const QString& texto) {
  qsizetype inicio = 0;
  qsizetype fim = texto.size();
  while (inicio < fim && texto[inicio].unicode() <= ' ') ++inicio;
  while (fim > inicio && texto[fim - 1].unicode() <= ' ') --fim;
  return texto.mid(inicio, fim - inicio);
}
}  // namespace

TBRXUsuario::TBRXUsuario() : Perfil(std::make_unique<TBRXPerfil>()) {}

TBRXUsuario::~TBRXUsuario() = default;

TBRXSecSistemaBase::TBRXSecSistemaBase() = default;

TBRXSecSistemaBase::~TBRXSecSistemaBase() = default;

std::unique_ptr<TSQLQuery> TBRXSecSistemaBase::NovaConsulta(const QString& sql) {
  // Without a transaction of this object, the query runs in one of its own, released with it.
  return App()->Conexao->NewQuery(sql, Transacao);
}

bool TBRXSecSistemaBase::Login(const QString& login, const QString& senha) {
  try {
    // Login and password come from the terminal's settings: bound, never written into the statement.
    // A user that was deactivated or deleted cannot log in.
    auto query = NovaConsulta(
        "select * from seg_usuario where nm_login = :NM_LOGIN "
        " and de_senha = :DE_SENHA  and GEN_SITUACAO_ID = 1");
    query->ParamByName("NM_LOGIN").SetAsString(login);
    query->ParamByName("DE_SENHA").SetAsString(senha);
    query->Open();
    if (query->IsEmpty()) return false;
    query->First();
    // The new user is filled completely before it replaces the earlier one, so a failure on the way
    // leaves the earlier user whole.
    auto usuario = std::make_unique<TBRXUsuario>();
    usuario->ID = query->FieldByName("ID").AsLargeInt();
    usuario->NM_LOGIN = query->FieldByName("nm_login").AsString();
    usuario->LoginInformado = login;
    usuario->Senha = senha;
    usuario->Perfil->ID = query->FieldByName("SEG_PERFIL_ID").AsLargeInt();
    query->Close();
    Usuario = std::move(usuario);
    return true;
  } catch (...) {
    // The caller only learns that the login failed; the kiosk then shows its own message.
    return false;
  }
}

bool TBRXSecSistemaBase::Logoff() {
  try {
    Usuario.reset();
  } catch (...) {
    throw Exception(QStringLiteral("Não foi possível fazer o logoff."));
  }
  return true;
}

qint64 TBRXSecSistemaBase::LerID(const QString& sql, const QString& paiParam, qint64 pai, const QString& siglaParam,
                                 const QString& sigla) {
  auto query = NovaConsulta(sql);
  query->ParamByName(paiParam).SetAsInteger(pai);
  query->ParamByName(siglaParam).SetAsString(SemBrancos(sigla));
  query->Open();
  qint64 result = -1;
  if (!query->IsEmpty()) {
    query->First();
    result = query->FieldByName("id").AsLargeInt();
  }
  query->Close();
  return result;
}

qint64 TBRXSecSistemaBase::GetTelaID(qint64 sistemaID, const QString& siglaTela) {
  return LerID(
      "select id   from SEG_TELA  where NM_SIGLA_TELA = :NM_SIGLA_TELA    and SEG_SISTEMA_ID = :SEG_SISTEMA_ID ",
      "SEG_SISTEMA_ID", sistemaID, "NM_SIGLA_TELA", siglaTela);
}

qint64 TBRXSecSistemaBase::GetTelaFuncaoID(qint64 telaID, const QString& siglaFuncao) {
  return LerID(
      "select id   from SEG_TELA_FUNCAO  where NM_SIGLA_FUNCAO = :NM_SIGLA_FUNCAO    and SEG_TELA_ID = :SEG_TELA_ID ",
      "SEG_TELA_ID", telaID, "NM_SIGLA_FUNCAO", siglaFuncao);
}

bool TBRXSecSistemaBase::TemPermissao(qint64 perfilID, qint64 telaFuncaoID) {
  if (!SegurancaAtiva) return true;
  auto query = NovaConsulta(
      "select *   from SEG_PERFIL_TELA_FUNCAO  where SEG_PERFIL_ID = :SEG_PERFIL_ID "
      "   and SEG_TELA_FUNCAO_ID = :SEG_TELA_FUNCAO_ID    and GEN_SITUACAO_ID  = 1    and FL_LIBERADO  = 1 ");
  query->ParamByName("SEG_PERFIL_ID").SetAsInteger(perfilID);
  query->ParamByName("SEG_TELA_FUNCAO_ID").SetAsInteger(telaFuncaoID);
  query->Open();
  const bool result = !query->IsEmpty();
  query->Close();
  return result;
}
