#pragma once

#include <QString>

#include "platform/DateTime.h"
#include "platform/Money.h"

class TSQLTransaction;

/// The billing routines: inserts of a billing movement (FAT_MOVTO), its items and its link to a
/// financial movement. Given a transaction, a routine writes into it and leaves the commit to the
/// caller; without one, it commits its own.
class TFuncoesFaturamento {
 public:
  /// A new FAT_MOVTO row; GEN_SIT_FAT is 4 (closed) when `fechado` is set, 101 (open) otherwise.
  /// An empty person or contract is written as null.
  void InserirFatMovto(QString& NovoID, TSQLTransaction* Tr, TDateTime DH_MOVTO, const QString& PES_PESSOA_ID,
                       const QString& FAT_CONTRATO_ID, bool fechado);
  /// A new FAT_MOVTO_ITEM row with the item's value and quantity (1 is TMoney::FromRaw(10000)).
  void InserirFatMovtoItem(QString& NovoID, TSQLTransaction* Tr, const QString& FAT_MOVTO_ID,
                           const QString& FAT_PRODUTO_ID, TMoney VL_ITEM, TMoney QT_ITEM);
  /// A new FAT_MOVTO_FIN row linking a billing movement to a financial movement.
  void InserirFatMovtoFin(QString& NovoID, TSQLTransaction* Tr, const QString& FAT_MOVTO_ID,
                          const QString& FIN_MOVTO_ID);
};
