#pragma once

#include <QString>
#include <memory>

class TSQLQuery;
class TSQLTransaction;

/// The profile of a user, which the permission grants are given to.
class TBRXPerfil {
 public:
  qint64 ID = 0;
};

/// The logged-in user.
class TBRXUsuario {
 public:
  TBRXUsuario();
  virtual ~TBRXUsuario();
  TBRXUsuario(const TBRXUsuario&) = delete;
  TBRXUsuario& operator=(const TBRXUsuario&) = delete;

  qint64 ID = 0;
  QString NM_LOGIN;
  /// The password given to Login.
  QString Senha;
  /// The login given to Login.
  QString LoginInformado;
  /// Owned by the user.
  std::unique_ptr<TBRXPerfil> Perfil;
};

/// Login against SEG_USUARIO, the logged-in user for the rest of the run, and the permission check of
/// a screen function (SEG_TELA, SEG_TELA_FUNCAO, SEG_PERFIL_TELA_FUNCAO) for a profile. Every lookup
/// runs on App()->Conexao.
class TBRXSecSistemaBase {
 public:
  TBRXSecSistemaBase();
  virtual ~TBRXSecSistemaBase();
  TBRXSecSistemaBase(const TBRXSecSistemaBase&) = delete;
  TBRXSecSistemaBase& operator=(const TBRXSecSistemaBase&) = delete;

  /// True when a SEG_USUARIO row has this login and password; that row's user then becomes Usuario.
  /// A failed login (no row, or any error) answers false and keeps the earlier user. Never raises.
  bool Login(const QString& login, const QString& senha);
  /// Releases the current user; true. Raises "Não foi possível fazer o logoff." when that fails.
  virtual bool Logoff();
  /// The ID of the screen with that code (blanks around it ignored) in that system, or -1.
  qint64 GetTelaID(qint64 sistemaID, const QString& siglaTela);
  /// The ID of the function with that code (blanks around it ignored) on that screen, or -1.
  qint64 GetTelaFuncaoID(qint64 telaID, const QString& siglaFuncao);
  /// Whether the profile holds an active grant for the screen function; always true when
  /// SegurancaAtiva is false.
  bool TemPermissao(qint64 perfilID, qint64 telaFuncaoID);

  /// When set, every lookup runs in this transaction (not owned); otherwise each has its own.
  TSQLTransaction* Transacao = nullptr;
  /// When false, every permission is granted without a lookup.
  bool SegurancaAtiva = true;
  /// The logged-in user; none before Login and after Logoff.
  std::unique_ptr<TBRXUsuario> Usuario;

 private:
  std::unique_ptr<TSQLQuery> NovaConsulta(const QString& sql);
  /// The ID of the row a screen or function lookup finds by its parent and its code; -1 when none.
  qint64 LerID(const QString& sql, const QString& paiParam, qint64 pai, const QString& siglaParam,
               const QString& sigla);
};
