#pragma once

// The database itself refuses what a running transaction does next: its commit, or the beginning of
// the transaction that follows it (the second half of a retaining commit or rollback).
//
//   recusa_do_banco::Preparar(db);            // once per database
//   recusa_do_banco::RecusarCommit(tr);       // tr's commit fails, refused by the database
//   recusa_do_banco::RecusarInicio(tr);       // the next transaction on tr's session cannot begin
//
// Firebird refuses through database triggers (ON TRANSACTION COMMIT, ON TRANSACTION START) that
// raise when a context variable of the transaction or of its session asks them to; SQLite through
// an authorizer on the transaction's session that denies the next COMMIT or BEGIN once.

#include "platform/sql/SqlTransaction.h"
#include "tests/support/TestDatabase.h"

namespace recusa_do_banco {

/// Firebird: creates (or alters again) the exception and the two triggers. SQLite: nothing to create.
void Preparar(const TestDatabase& db);
/// The commit of the transaction running on `tr` is refused (it must run already).
void RecusarCommit(TSQLTransaction& tr);
/// The next transaction to begin on the session `tr` runs on is refused, once.
void RecusarInicio(TSQLTransaction& tr);

}  // namespace recusa_do_banco
