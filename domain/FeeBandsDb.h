#pragma once

#include <vector>

#include <QString>

#include "domain/FeeWalk.h"

/// The active hour bands of a price table in walking order (start time, then ID), read in one query.
std::vector<FeeBand> LoadActiveFeeBands(const QString& priceTableId);
