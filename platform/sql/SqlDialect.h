#pragma once

/// Dialects of the SELECT builder, numbered as they are stored; any stored number is a value of
/// the type, so an unknown one reaches the builder's error instead of undefined behaviour.
enum TDBName : int {
  dbnMSSQL = 0,
  dbnMySQL = 1,
  dbnFirebird = 2,
  dbnSQLite = 3,
  dbnInterbase = 4,
  dbnDB2 = 5,
  dbnOracle = 6,
  dbnInformix = 7,
  dbnPostgreSQL = 8,
};
