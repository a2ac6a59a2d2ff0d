#include "tests/support/RecusaDoBanco.h"

#include <dlfcn.h>

#include <map>
#include <string>

#include <QSqlDriver>
#include <QVariant>

#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqliteSession.h"

namespace recusa_do_banco {

namespace {

// SQLite's authorizer, from the library the Qt driver loaded: its own codes and callback type.
constexpr int kSqliteOk = 0;
constexpr int kSqliteDeny = 1;
constexpr int kSqliteTransaction = 22;  // the action of BEGIN, COMMIT and ROLLBACK; its first text names which
using Autorizador = int (*)(void*, int, const char*, const char*, const char*, const char*);
using SetAuthorizer = int (*)(void*, Autorizador, void*);

/// Per SQLite session handle, the transaction statement it refuses next.
std::map<void*, std::string>& Pendentes() {
  static std::map<void*, std::string> pendentes;
  return pendentes;
}

int Autorizar(void* sessao, int acao, const char* comando, const char*, const char*, const char*) {
  if (acao != kSqliteTransaction || comando == nullptr) return kSqliteOk;
  auto it = Pendentes().find(sessao);
  if (it == Pendentes().end() || it->second != comando) return kSqliteOk;
  Pendentes().erase(it);
  return kSqliteDeny;
}

void SqliteRecusa(TSQLTransaction& tr, const char* comando) {
  static const SetAuthorizer definir = [] {
    void* biblioteca = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    return biblioteca == nullptr ? nullptr
                                 : reinterpret_cast<SetAuthorizer>(::dlsym(biblioteca, "sqlite3_set_authorizer"));
  }();
  if (definir == nullptr) throw Exception("sqlite3_set_authorizer not found in the loaded SQLite library");
  const QVariant handle = tr.Session().driver()->handle();
  void* sessao = *static_cast<void* const*>(handle.constData());
  if (sessao == nullptr) throw Exception("the SQLite session has no handle");
  Pendentes()[sessao] = comando;
  definir(sessao, &Autorizar, sessao);
}

/// What the database refuses: the SQLite statement its authorizer denies, or the Firebird context
/// variable (its namespace and name) that arms the trigger.
struct Recusa {
  const char* sqlite;
  const char* espaco;
  const char* variavel;
};

void Recusar(TSQLTransaction& tr, const Recusa& recusa) {
  if (!tr.Active()) throw Exception("no transaction runs on which to arm the refusal");
  if (tr.Database()->Settings().Driver == SqliteSession::kDriver) {
    SqliteRecusa(tr, recusa.sqlite);
    return;
  }
  TSQLQuery q(tr.Database(), &tr);
  q.SetSQL(QStringLiteral("select rdb$set_context('%1', '%2', '1') as R from rdb$database")
               .arg(recusa.espaco, recusa.variavel));
  q.Open();
  q.Close();
}

}  // namespace

void Preparar(const TestDatabase& db) {
  if (db.kind() != TestDatabase::Kind::Firebird) return;
  auto conn = db.Connect();
  const QString comandos[] = {
      "create or alter exception E_RECUSADO_PELO_BANCO 'recusado pelo banco'",
      "create or alter trigger TR_RECUSA_COMMIT on transaction commit as begin "
      "if (rdb$get_context('USER_TRANSACTION', 'RECUSAR_COMMIT') = '1') then "
      "exception E_RECUSADO_PELO_BANCO 'commit recusado pelo banco'; end",
      // Once: the session's variable is cleared before the refusal (context variables are not undone).
      "create or alter trigger TR_RECUSA_INICIO on transaction start as declare variable feito integer; begin "
      "if (rdb$get_context('USER_SESSION', 'RECUSAR_INICIO') = '1') then begin "
      "feito = rdb$set_context('USER_SESSION', 'RECUSAR_INICIO', null); "
      "exception E_RECUSADO_PELO_BANCO 'inicio recusado pelo banco'; end end",
  };
  for (const QString& comando : comandos) conn->NewQuery(comando)->ExecSQL();
}

void RecusarCommit(TSQLTransaction& tr) { Recusar(tr, {"COMMIT", "USER_TRANSACTION", "RECUSAR_COMMIT"}); }

void RecusarInicio(TSQLTransaction& tr) { Recusar(tr, {"BEGIN", "USER_SESSION", "RECUSAR_INICIO"}); }

}  // namespace recusa_do_banco
