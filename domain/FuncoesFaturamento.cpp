#include "domain/FuncoesFaturamento.h"

#include <functional>

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"

namespace {
// Opens an empty query of the table, appends a row with the generator's next ID, lets `preencher`
// set the other columns, and posts: the row goes into the caller's transaction at once, and is
// committed here only when the caller gave none.
QString Inserir(const QString& sql, const QString& gerador, TSQLTransaction* tr,
                const std::function<void(TSQLQuery&)>& preencher) {
  TVekDBConnection& conexao = MainConnection();
  auto q = conexao.NewQuery(sql);
  q->Options = TSQLQueryOption::sqoAutoApplyUpdates;
  if (tr != nullptr) q->SetTransaction(tr);
  q->Open();
  q->Append();
  q->FieldByName("ID").SetAsString(conexao.GetSequence(gerador));
  preencher(*q);
  q->FieldByName("GEN_SITUACAO_ID").SetAsInteger(1);
  q->Post();
  // Read before a commit, which closes the query.
  const QString novoID = q->FieldByName("ID").AsString();
  if (tr == nullptr) q->Transaction()->Commit();
  return novoID;
}
}  // namespace

void TFuncoesFaturamento::InserirFatMovto(QString& NovoID, TSQLTransaction* Tr, TDateTime DH_MOVTO,
                                          const QString& PES_PESSOA_ID, const QString& FAT_CONTRATO_ID, bool fechado) {
  NovoID = Inserir("select * from FAT_MOVTO where ID is null ", "GEN_FAT_MOVTO_ID", Tr, [&](TSQLQuery& q) {
    SetKeyField(q.FieldByName("FAT_CONTRATO_ID"), FAT_CONTRATO_ID);
    SetKeyField(q.FieldByName("PES_PESSOA_ID"), PES_PESSOA_ID);
    q.FieldByName("DH_MOVTO").SetAsDateTime(DH_MOVTO);
    q.FieldByName("GEN_SIT_FAT").SetAsInteger(fechado ? 4 : 101);
  });
}

void TFuncoesFaturamento::InserirFatMovtoItem(QString& NovoID, TSQLTransaction* Tr, const QString& FAT_MOVTO_ID,
                                              const QString& FAT_PRODUTO_ID, TMoney VL_ITEM, TMoney QT_ITEM) {
  NovoID = Inserir("select * from FAT_MOVTO_ITEM where ID is null ", "GEN_FAT_MOVTO_ITEM_ID", Tr, [&](TSQLQuery& q) {
    SetKeyField(q.FieldByName("FAT_MOVTO_ID"), FAT_MOVTO_ID);
    SetKeyField(q.FieldByName("FAT_PRODUTO_ID"), FAT_PRODUTO_ID);
    q.FieldByName("VL_ITEM").SetAsMoney(VL_ITEM);
    q.FieldByName("QT_ITEM").SetAsMoney(QT_ITEM);
  });
}

void TFuncoesFaturamento::InserirFatMovtoFin(QString& NovoID, TSQLTransaction* Tr, const QString& FAT_MOVTO_ID,
                                             const QString& FIN_MOVTO_ID) {
  NovoID = Inserir("select * from FAT_MOVTO_FIN where ID is null ", "GEN_FAT_MOVTO_FIN_ID", Tr, [&](TSQLQuery& q) {
    SetKeyField(q.FieldByName("FAT_MOVTO_ID"), FAT_MOVTO_ID);
    SetKeyField(q.FieldByName("FIN_MOVTO_ID"), FIN_MOVTO_ID);
  });
}
