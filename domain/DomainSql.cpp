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
