#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "domain/FeeWalk.h"
#include "domain/ZVRTabPreco.h"

class TSQLTransaction;

/// The active hour bands of a price table in walking order (start time, then ID): as the fee walk
/// sees them, and as band records, one per band in the same order.
struct TFeeBandsDb {
  std::vector<FeeBand> bands;
  std::vector<std::unique_ptr<TZVRTabPrecoHorario>> records;
};

/// Reads the active bands of a price table in one query, in the given transaction or, without one,
/// in a transaction of its own.
TFeeBandsDb LoadActiveFeeBands(const QString& priceTableId, TSQLTransaction* transaction = nullptr);
