// sim_proxy: a TCP forwarder to the database server that can cut, reset or swallow the link, for
// trying by hand what the tests do to the programs' database connections. Commands come from
// standard input, one a line.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/Exception.h"
#include "tools/sim/proxy/FaultProxy.h"

namespace {

// Prints to standard error, so standard output carries only the listening line and status lines.
void Usage() {
  std::fputs(
      "usage: sim_proxy [--port N] [--target HOST:PORT]\n"
      "Listens on 127.0.0.1:N (default: a free port, printed) and forwards to HOST:PORT\n"
      "(default 127.0.0.1:3050). Commands on standard input:\n"
      "  pass        forward both ways\n"
      "  cut         reset every connection and every new one (the server is gone)\n"
      "  blackhole   accept and keep connections, forward nothing (the server stalls)\n"
      "  reset       reset every open connection once\n"
      "  status      print the mode and the connection counts\n"
      "  quit\n",
      stderr);
}

const char* ModeName(FaultProxy::Mode mode) {
  switch (mode) {
    case FaultProxy::Mode::Pass:
      return "pass";
    case FaultProxy::Mode::Cut:
      return "cut";
    case FaultProxy::Mode::BlackHole:
      return "blackhole";
  }
  // Reached only for a value outside the three named modes.
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // mid(1) drops the program name.
  QStringList args = app.arguments().mid(1);
  quint16 port = 0;
  QString host = QStringLiteral("127.0.0.1");
  quint16 targetPort = 3050;
  for (int i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (args[i] == "--port" && hasValue) {
      // A non-numeric value clears ok and prints the usage.
      port = static_cast<quint16>(args[++i].toUInt(&ok));
    } else if (args[i] == "--target" && hasValue) {
      const QStringList parts = args[++i].split(':');
      ok = parts.size() == 2;
      if (ok) {
        host = parts[0];
        targetPort = static_cast<quint16>(parts[1].toUInt(&ok));
      }
    } else {
      ok = false;
    }
    if (!ok) {
      Usage();
      return 2;
    }
  }

  FaultProxy proxy;
  try {
    // Start runs while the arguments are evaluated; if it throws, nothing is printed to standard
    // output.
    std::printf("listening on 127.0.0.1:%u, forwarding to %s:%u\n", proxy.Start(host, targetPort, port),
                host.toUtf8().constData(), targetPort);
    // Flushing lets a script reading a pipe see the port at once.
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sim_proxy: %s\n", ExceptionMessage(e).toUtf8().constData());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const QString command = QString::fromStdString(line).trimmed();
    if (command.isEmpty()) continue;
    // Each mode command and reset falls through to the status print below, so every command except
    // quit answers with one line.
    if (command == "pass")
      proxy.SetMode(FaultProxy::Mode::Pass);
    else if (command == "cut")
      proxy.SetMode(FaultProxy::Mode::Cut);
    else if (command == "blackhole")
      proxy.SetMode(FaultProxy::Mode::BlackHole);
    else if (command == "reset")
      proxy.Reset();
    else if (command == "quit")
      break;
    else if (command != "status") {
      // An unknown command prints the usage and skips the status line.
      Usage();
      continue;
    }
    // E.g. "= cut accepted=3 open=0".
    std::printf("= %s accepted=%d open=%d\n", ModeName(proxy.GetMode()), proxy.Accepted(), proxy.Open());
    std::fflush(stdout);
  }
  // The proxy's destructor stops it here, closing its connections.
  return 0;
}
