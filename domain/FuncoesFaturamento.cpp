/*
 * Inserts the billing rows through InserirLinha: a billing movement, its items, and its link to a
 * financial movement. Each routine fills its columns in a callback and returns the generator's new
 * ID in NovoID. The row goes into Tr when one is given and is committed by InserirLinha when not.
 * Items and links carry the ID that InserirFatMovto returns, so the movement is inserted first.
 */
#include "domain/FuncoesFaturamento.h"

#include <functional>

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"

void TFuncoesFaturamento::InserirFatMovto(QString& NovoID, TSQLTransaction* Tr, TDateTime DH_MOVTO,
                                          const QString& PES_PESSOA_ID, const QString& FAT_CONTRATO_ID, bool fechado) {
  // The callback captures the arguments by reference; this holds because InserirLinha calls it
  // before returning.
  NovoID = InserirLinha("select * from FAT_MOVTO where ID is null ", "GEN_FAT_MOVTO_ID", Tr, [&](TSQLQuery& q) {
    // SetKeyField writes a blank contract or person as null rather than as empty text.
    SetKeyField(q.FieldByName("FAT_CONTRATO_ID"), FAT_CONTRATO_ID);
    SetKeyField(q.FieldByName("PES_PESSOA_ID"), PES_PESSOA_ID);
    q.FieldByName("DH_MOVTO").SetAsDateTime(DH_MOVTO);
    q.FieldByName("GEN_SIT_FAT").SetAsInteger(fechado ? 4 : 101);
  });
}

void TFuncoesFaturamento::InserirFatMovtoItem(QString& NovoID, TSQLTransaction* Tr, const QString& FAT_MOVTO_ID,
                                              const QString& FAT_PRODUTO_ID, TMoney VL_ITEM, TMoney QT_ITEM) {
  NovoID = InserirLinha("select * from FAT_MOVTO_ITEM where ID is null ", "GEN_FAT_MOVTO_ITEM_ID", Tr, [&](TSQLQuery& q) {
    // Both keys are text here, so a blank movement or product ID ends up null on the item.
    SetKeyField(q.FieldByName("FAT_MOVTO_ID"), FAT_MOVTO_ID);
    SetKeyField(q.FieldByName("FAT_PRODUTO_ID"), FAT_PRODUTO_ID);
    q.FieldByName("VL_ITEM").SetAsMoney(VL_ITEM);
    q.FieldByName("QT_ITEM").SetAsMoney(QT_ITEM);
  });
}

void TFuncoesFaturamento::InserirFatMovtoFin(QString& NovoID, TSQLTransaction* Tr, const QString& FAT_MOVTO_ID,
                                             const QString& FIN_MOVTO_ID) {
  // The link row holds only the two keys; ID and situation come from InserirLinha.
  NovoID = InserirLinha("select * from FAT_MOVTO_FIN where ID is null ", "GEN_FAT_MOVTO_FIN_ID", Tr, [&](TSQLQuery& q) {
    SetKeyField(q.FieldByName("FAT_MOVTO_ID"), FAT_MOVTO_ID);
    SetKeyField(q.FieldByName("FIN_MOVTO_ID"), FIN_MOVTO_ID);
  });
}
