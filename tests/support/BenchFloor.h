#pragma once

#include "tests/support/TestDatabase.h"

/// The benchmarks' floor on a Firebird test database: one plain insert-and-commit round trip through
/// QtSql, without the connector; the median over 300 rounds after 20 of warm-up, in milliseconds.
double InsertCommitFloorMs(const TestDatabase& db);
