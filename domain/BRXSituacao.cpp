/*
 * Loads one GEN_SITUACAO row by its ID through AbrirPorChave and copies its two columns into a new
 * record.
 */
#include "domain/BRXSituacao.h"

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"

std::unique_ptr<TBRXSituacao> TBRXSituacao::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from gen_situacao gs where gs.id = :cod ", ID);
  // A blank ID is bound as null, so it matches no row and gives nullptr.
  if (q->IsEmpty()) return nullptr;
  auto situacao = std::make_unique<TBRXSituacao>();
  situacao->ID = q->FieldByName("ID").AsString();
  situacao->NM_SITUACAO = q->FieldByName("NM_SITUACAO").AsString();
  return situacao;
}
