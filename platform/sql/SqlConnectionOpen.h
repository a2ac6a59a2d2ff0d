#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "platform/sql/SqlSessionLink.h"

/// Opens the session `name` (added, configured, not open yet) within `limit`.
///
/// The attach runs on a helper thread while the caller waits, because no client library can cut an
/// attach that hangs: a server that takes the link and never answers keeps the Firebird client
/// waiting for its connection time-out, three minutes by default. When the limit passes first (or the
/// programs' stop, see TSqlWatchdog::Stop), the caller gets EDatabaseConnectionLost and the helper keeps
/// the session to itself: it closes and removes it when the attach ends.
///
/// What is known of the database `target` (driver, server, port and file) shortens the wait: while
/// an attach to it that was given up on still hangs, further opens fail at once instead of adding
/// waiting threads; and once one of its calls outlasted the limit (NoteNotAnswering), an open waits
/// only briefly, long enough for a database that is back to answer, until an attach to it succeeds.
///
/// `linkPort`, when not 0, is the database server's TCP port: the session's link to it is claimed
/// while the attach runs (see TLinkClaim) and returned, so that the session's calls can be cut; empty
/// when none was found. Waiting for the turn to claim counts against the wait; when it does not come
/// in time (another attach to the server still connecting), the open fails as one that timed out.
///
/// A failed open removes the session and raises: EDatabaseConnectionLost when the database could
/// not be reached, EDatabaseError otherwise.
std::shared_ptr<TSessionLink> OpenSessionWithin(const QString& name, const QString& target,
                                                std::chrono::milliseconds limit, quint16 linkPort);

/// A call on `target` outlasted its time limit: the database does not answer.
void NoteNotAnswering(const QString& target);

/// Opens given up on whose attach still waits in the client library, in the whole process.
int HangingSessionOpens();

/// The text of a call that outlasted `limit`.
QString TimeLimitMessage(std::chrono::milliseconds limit);
