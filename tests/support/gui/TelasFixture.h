#pragma once

// Screens, functions and grants of the security tables, and a logged-in user, for tests of forms
// that check permissions when shown or before an operation.
//
//   RegistrarPerfil(conn, 10);
//   RegistrarTela(conn, 1, "FRM_TESTE", {"FN_VER", "FN_NEGADA"}, 10, {"FN_VER"});
//   Logar(seguranca, 7, 10);

#include <memory>

#include <QString>
#include <QStringList>

#include "framework/BRX_SecSistemaBase.h"
#include "framework/VekDBConnection.h"

namespace telas_fixture {

inline void Executar(TVekDBConnection& conn, const QString& sql, const QVariantList& valores) {
  auto q = conn.NewQuery(sql);
  for (int i = 0; i < valores.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i)).SetValue(valores[i]);
  q->ExecSQL();
}

/// A profile and an active user of it, with the user's login.
inline void RegistrarPerfil(TVekDBConnection& conn, qint64 perfil) {
  Executar(conn, "insert into SEG_PERFIL (ID, NM_PERFIL) values (:P0, :P1)", {perfil, QStringLiteral("PERFIL")});
}

inline void RegistrarUsuario(TVekDBConnection& conn, qint64 usuario, const QString& login, qint64 perfil) {
  Executar(conn, "insert into SEG_USUARIO (ID, NM_LOGIN, SEG_PERFIL_ID, GEN_SITUACAO_ID) values (:P0, :P1, :P2, 1)",
           {usuario, login, perfil});
}

/// A screen of the system with its functions; the functions in `concedidas` are granted to the profile.
inline void RegistrarTela(TVekDBConnection& conn, qint16 sistema, const QString& tela, const QStringList& funcoes,
                          qint64 perfil, const QStringList& concedidas) {
  const QString telaID = conn.GetSequence("GEN_SEG_TELA_ID");
  Executar(conn, "insert into SEG_TELA (ID, NM_SIGLA_TELA, SEG_SISTEMA_ID) values (:P0, :P1, :P2)",
           {telaID.toLongLong(), tela, sistema});
  for (const QString& funcao : funcoes) {
    const QString funcaoID = conn.GetSequence("GEN_SEG_TELA_FUNCAO_ID");
    Executar(conn, "insert into SEG_TELA_FUNCAO (ID, NM_SIGLA_FUNCAO, SEG_TELA_ID) values (:P0, :P1, :P2)",
             {funcaoID.toLongLong(), funcao, telaID.toLongLong()});
    if (!concedidas.contains(funcao)) continue;
    Executar(conn,
             "insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO) "
             "values (:P0, :P1, :P2, 1, 1)",
             {conn.GetSequence("GEN_SEG_PERFIL_TELA_FUNCAO_ID").toLongLong(), perfil, funcaoID.toLongLong()});
  }
}

/// Makes the user of that profile the logged-in one.
inline void Logar(TBRXSecSistemaBase& seguranca, qint64 usuario, qint64 perfil) {
  seguranca.Usuario = std::make_unique<TBRXUsuario>();
  seguranca.Usuario->ID = usuario;
  seguranca.Usuario->Perfil->ID = perfil;
}

}  // namespace telas_fixture
