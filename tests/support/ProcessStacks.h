#pragma once

#include <QProcess>
#include <QString>

/// What a program under test was doing when it failed: its threads' stacks, read by gdb. For tests
/// that run one of our programs and must explain a rare failure themselves (a stop that hangs, a
/// crash).
namespace process_stacks {

/// Lets `process`, once started, leave a core file in its working folder when a signal ends it.
void AllowCore(QProcess& process);

/// The stacks of every thread of the running process `pid` (gdb attaches for a moment), the
/// descriptors its threads wait on in poll, and its open descriptors (a TCP socket with its ends).
QString OfRunning(qint64 pid);

/// The stacks of every thread of `program` as its core file in `folder` holds them, or why there is
/// none. The core file is removed once read.
QString OfCore(const QString& program, const QString& folder);

}  // namespace process_stacks
