#pragma once

#include <QSqlDatabase>

#include "platform/sql/SqlConnectionWatchdog.h"

/// How the watchdog cuts an open session's link, by driver; empty when the driver offers no way and
/// relies on its own time-outs instead (see TSQLConnection).
///
/// Firebird: the client library's cancel of the attachment with the abort kind (fb_cancel_operation
/// with fb_cancel_abort), called on the attachment handle that the Qt driver exposes. It closes the
/// client's end of the link at once, without a round trip, so it works when the server does not
/// answer at all; the call in progress returns with a network error and the server rolls back the
/// attachment's transaction when it sees the link go. The gentler cancel kind (fb_cancel_raise) is a
/// request sent to the server, which a stalled server or link never gets.
TSqlWatchdog::Cutter SessionCutter(const QSqlDatabase& db);
