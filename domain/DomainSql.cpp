/*
 * Shared helpers behind every domain load and insert. Each query is made on MainConnection, which
 * throws rather than returning when the program has no connection. Keys are trimmed before use,
 * and a blank key becomes null. AbrirPorChave uses BindKey to load rows by ID, and InserirLinha
 * uses a callback to insert rows.
 */
#include "domain/DomainSql.h"

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"

TVekDBConnection& MainConnection() {
  TBRX_App* app = App();
  if (app == nullptr || app->Conexao == nullptr)
    throw Exception(QStringLiteral("Sem conexão principal com o banco de dados"));
  return *app->Conexao;
}

void BindKey(TParam& param, const QString& key) {
  // Trimming comes first, so " 12 " binds as "12" and a key of spaces alone binds as null.
  if (key.trimmed().isEmpty())
    param.Clear();
  else
    param.SetAsString(key.trimmed());
}

void SetKeyField(TField& field, const QString& key) {
  if (key.trimmed().isEmpty())
    field.Clear();
  else
    field.SetAsString(key.trimmed());
}

QString InserirLinha(const QString& sql, const QString& gerador, TSQLTransaction* tr,
                     const std::function<void(TSQLQuery&)>& preencher) {
  TVekDBConnection& conexao = MainConnection();
  auto q = conexao.NewQuery(sql, tr);
  q->Options = TSQLQueryOption::sqoAutoApplyUpdates;
  q->Open();
  q->Append();
  q->FieldByName("ID").SetAsString(conexao.GetSequence(gerador, tr));
  preencher(*q);
  // This is set after `preencher` runs, so a new row is always active even if the callback wrote
  // another situation.
  q->FieldByName("GEN_SITUACAO_ID").SetAsInteger(1);
  q->Post();
  // Read before a commit, which closes the query.
  const QString novoID = q->FieldByName("ID").AsString();
  // When the caller passed a transaction, the row stays uncommitted in it; only the query's own
  // transaction is committed here.
  if (tr == nullptr) q->Transaction()->Commit();
  return novoID;
}

std::unique_ptr<TSQLQuery> AbrirPorChave(const QString& sql, const QString& chave, TSQLTransaction* tr) {
  auto q = MainConnection().NewQuery(sql, tr);
  BindKey(q->ParamByName("cod"), chave);
  q->Open();
  return q;
}
