/*
 * Loads one FAT_PRODUTO row by ID into a new record. It returns nullptr when no row matches,
 * including for a blank ID.
 */
#include "domain/NV31FatProduto.h"

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"

std::unique_ptr<TNV31FatProduto> TNV31FatProduto::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from FAT_PRODUTO where id = :cod ", ID);
  if (q->IsEmpty()) return nullptr;
  auto produto = std::make_unique<TNV31FatProduto>();
  produto->ID = q->FieldByName("ID").AsString();
  produto->NM_PRODUTO = q->FieldByName("NM_PRODUTO").AsString();
  produto->FIN_PLCONTA_ID = q->FieldByName("FIN_PLCONTA_ID").AsString();
  // The price is read as money and then converted to a double, so the record keeps it as a
  // floating-point value instead of TMoney.
  produto->VL_PRODUTO = q->FieldByName("VL_PRODUTO").AsMoney().ToDouble();
  produto->FL_IMPCOMANDA = q->FieldByName("FL_IMPCOMANDA").AsBoolean();
  produto->FL_DADOSCLIENTE = q->FieldByName("FL_DADOSCLIENTE").AsBoolean();
  produto->FL_CLIENTEUNICOPORITEM = q->FieldByName("FL_CLIENTEUNICOPORITEM").AsBoolean();
  return produto;
}
