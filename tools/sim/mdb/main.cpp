// sim_mdb: an MDB-to-RS-232 adapter with a coin changer and a note validator, on a pseudo-terminal
// of this machine, for manual runs and the demo against the kiosk. Its first line names the port
// to give the kiosk (CONFIG.INI, section CASHFLOW, key PORTA). It prints the commands it receives
// and the lines it sends, and takes commands on standard input (type "help"). The "wait" commands
// make it scriptable: each answers with one line that starts with "ok " or "timeout ".

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Exception.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

// Serializes writes to standard output so each line stays whole; Imprimir is called from the
// simulator's callbacks and from the input loop.
std::mutex saida;

void Imprimir(const QString& linha) {
  std::lock_guard<std::mutex> lock(saida);
  // std::endl flushes, so a script reading the output sees each line, such as an ok or timeout
  // answer, as soon as it is printed.
  std::cout << linha.toStdString() << std::endl;
}

const char* kUso = "usage: sim_mdb [--idle MS]   (\"30 09\" every MS milliseconds, 0 = never; default 500)\n";

const char* kAjuda =
    "commands:\n"
    "  note T                a note of type T (A-E or 0-4) goes into escrow (the validator must be on)\n"
    "  coin T [box]          a coin of type T to the tubes, or to the cash box (the changer must be on)\n"
    "  line TEXT             sends TEXT as a line\n"
    "  raw HEX               sends bytes as they are (e.g. raw 3038203530)\n"
    "  unplug | replug       pulls the adapter out / plugs it back in (same port name)\n"
    "  mute on|off           stops / resumes sending anything\n"
    "  state                 acceptors, escrow, coins paid out, commands received\n"
    "  wait commands N MS    until N commands in all have been received\n"
    "  wait payout N MS      until N coins in all have been paid out\n"
    "  sleep MS              pause before the next command\n"
    "  echo TEXT             prints TEXT\n"
    "  quit                  (also the end of the input)\n"
    "each wait answers \"ok ...\" or \"timeout ...\" on a line of its own\n";

/// A type given as A-E or 0-4; -1 when it is neither.
int Tipo(const QString& texto) {
  // Trimmed and upper-cased first, so " b " gives 1, "3" gives 3, and "AB" or "F" gives -1.
  const QString t = texto.trimmed().toUpper();
  if (t.size() != 1) return -1;
  const QChar c = t[0];
  if (c >= 'A' && c <= 'E') return c.unicode() - 'A';
  if (c >= '0' && c <= '4') return c.unicode() - '0';
  return -1;
}

void Esperar(TMdbAdapterSim& sim, const QStringList& partes) {
  // partes holds "wait", the kind, N and MS; value() yields an empty string for a missing word,
  // and its conversion then fails.
  const QString oque = partes.value(1).toLower();
  bool okN = false;
  bool okMs = false;
  const long long n = partes.value(2).toLongLong(&okN);
  const auto prazo = std::chrono::milliseconds(partes.value(3).toInt(&okMs));
  if (!okN || !okMs) {
    // Bad arguments still answer with a line starting "timeout ", so a script waiting for ok or
    // timeout always gets its one line.
    Imprimir("timeout " + oque + ": the wait needs a number and a time in milliseconds");
    return;
  }
  bool ok = false;
  if (oque == "commands") {
    ok = sim.AguardarComandos(static_cast<std::size_t>(n), prazo);
  } else if (oque == "payout") {
    // E.g. "wait payout 2 3000" succeeds once MoedasPagas() reaches 2 or more within three
    // seconds.
    ok = sim.Aguardar([&] { return sim.MoedasPagas() >= n; }, prazo);
  } else {
    Imprimir("timeout " + oque + ": unknown wait; type \"help\"");
    return;
  }
  // Prints e.g. "ok commands 3" or "timeout commands 3".
  Imprimir(QString("%1 %2 %3").arg(ok ? "ok" : "timeout", oque).arg(n));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TMdbAdapterSim::Config config;
  config.periodoOcioso = std::chrono::milliseconds(500);
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    // "--idle" as the last argument, or any other argument, prints the usage and exits 2; "--help"
    // exits 0; a non-numeric MS becomes 0.
    if (args[i] == "--idle" && i + 1 < args.size()) {
      config.periodoOcioso = std::chrono::milliseconds(args[++i].toInt());
    } else {
      std::cerr << kUso;
      return args[i] == "--help" ? 0 : 2;
    }
  }

  TMdbAdapterSim sim;
  // Each received command is printed as spaced upper-case hex, e.g. the bytes 0F 01 02 as "<- 0F
  // 01 02".
  sim.OnComando = [](const QByteArray& c) { Imprimir("<- " + QString::fromLatin1(c.toHex(' ').toUpper())); };
  sim.OnLinha = [](const QByteArray& l) {
    // "30 09" is the idle line sent every periodoOcioso; leaving it out keeps the log to the other
    // lines.
    if (l != "30 09") Imprimir("-> " + QString::fromLatin1(l));
  };
  try {
    sim.Start(config);
  } catch (const Exception& e) {
    // A failed start prints the exception's message and exits 1, before any port line is printed.
    std::cerr << e.Message().toStdString() << std::endl;
    return 1;
  }
  Imprimir("port " + sim.Porta());
  Imprimir("type \"help\" for the commands");

  std::string linha;
  while (std::getline(std::cin, linha)) {
    const QString texto = QString::fromStdString(linha);
    // Empty words are skipped, so repeated spaces between words are harmless, while resto keeps
    // everything after the first space as typed, for line and echo.
    const QStringList partes = texto.split(' ', Qt::SkipEmptyParts);
    if (partes.isEmpty()) continue;
    const QString cmd = partes[0].toLower();
    const QString resto = texto.section(' ', 1);
    if (cmd == "quit" || cmd == "exit") break;
    if (cmd == "help") {
      Imprimir(kAjuda);
    } else if (cmd == "note" && partes.size() == 2) {
      // An unrecognized type reaches the simulator as -1; a false return prints the refusal.
      if (!sim.InserirNota(Tipo(partes[1]))) Imprimir("note refused (validator off, note in escrow or bad type)");
    } else if (cmd == "coin" && (partes.size() == 2 || partes.size() == 3)) {
      // A third word of "box", in any case, sends the coin to the cash box; any other third word
      // sends it to the tubes.
      if (!sim.InserirMoeda(Tipo(partes[1]), partes.value(2).toLower() == "box")) {
        Imprimir("coin refused (changer off or bad type)");
      }
    } else if (cmd == "line") {
      sim.EnviarLinha(resto.toLatin1());
    } else if (cmd == "raw" && partes.size() == 2) {
      // QByteArray::fromHex turns e.g. 3038 into the two bytes 0x30 0x38.
      sim.EnviarBytes(QByteArray::fromHex(partes[1].toLatin1()));
    } else if (cmd == "unplug") {
      sim.Desconectar();
    } else if (cmd == "replug") {
      sim.Reconectar();
    } else if (cmd == "mute" && partes.size() == 2) {
      // Any word other than "on" turns muting off.
      sim.SetMudo(partes[1].toLower() == "on");
    } else if (cmd == "state") {
      const auto escrow = sim.NotaEmEscrow();
      // The escrowed note's type index is shown as a letter, so index 2 prints C.
      Imprimir(QString("%1, changer %2, validator %3, escrow %4, coins paid out %5, commands %6")
                   .arg(sim.Conectado() ? "plugged in" : "unplugged", sim.MoedeiroLigado() ? "on" : "off",
                        sim.NoteiroLigado() ? "on" : "off",
                        escrow ? QString(QChar('A' + *escrow)) : QStringLiteral("none"))
                   .arg(sim.MoedasPagas())
                   .arg(sim.Comandos().size()));
    } else if (cmd == "wait") {
      Esperar(sim, partes);
    } else if (cmd == "sleep" && partes.size() == 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(partes[1].toInt()));
    } else if (cmd == "echo") {
      Imprimir(resto);
    } else {
      Imprimir("unknown command; type \"help\"");
    }
  }
  sim.Stop();
  return 0;
}
