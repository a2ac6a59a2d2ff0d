/*
 * Builds a dialect-specific SELECT for the first SEG_EMPRESA row by ID, opens it, and returns the
 * open query.
 */
#include "framework/RegistroEmpresa.h"

#include "framework/VekDBConnection.h"
#include "platform/sql/SelectBuilder.h"
#include "platform/sql/SqlQuery.h"

std::unique_ptr<TSQLQuery> AbrirRegistroEmpresa(TVekDBConnection& conexao, TDBName dialeto) {
  const QString sql = TSelectBuilder(dialeto).Select("*").From("SEG_EMPRESA").OrderBy("ID").First(1).Skip(0).AsString();
  auto empresa = conexao.NewQuery(sql);
  empresa->Open();
  return empresa;
}
