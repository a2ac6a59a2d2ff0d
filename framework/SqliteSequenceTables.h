#pragma once

#include <QString>

/// The table whose ID column a key sequence of an SQLite database numbers, as the sequences' file is
/// made (db/sqlite/seq/sequences.sql, built into the program): "GEN_VUVAV_CONVRECEBER_ID" numbers
/// VUVAV_CONVENIORECEBER. Empty for a sequence that numbers no table.
QString SqliteSequenceTable(const QString& sequence);
