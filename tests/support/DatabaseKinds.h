#pragma once

// The one table of database kinds that the tests against real databases run on. A suite that runs
// on every kind derives from testing::TestWithParam<TestDatabase::Kind> and is instantiated with
//   INSTANTIATE_TEST_SUITE_P(Kinds, MySuite, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestDatabase.h"

inline constexpr TestDatabase::Kind kDatabaseKinds[] = {TestDatabase::Kind::Firebird, TestDatabase::Kind::SQLite};

/// "Firebird" or "SQLite", the kind's part of a test's name.
inline std::string DatabaseKindName(const testing::TestParamInfo<TestDatabase::Kind>& info) {
  return info.param == TestDatabase::Kind::Firebird ? "Firebird" : "SQLite";
}
