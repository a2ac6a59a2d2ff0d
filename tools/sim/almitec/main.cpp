// sim_almitec: an Almitec SEC-DSDT V1 board on this machine, for manual runs against the server.
// Prints what the server does (relays, display, alerts, peripheral bytes, printed tickets) and takes
// commands on standard input (type "help"). The "wait" commands make it scriptable: each answers
// with one line that starts with "ok " or "timeout ", so a script that feeds the commands through
// a pipe can wait for that line before its next step.

#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "tools/sim/almitec/AlmitecBoardSim.h"

namespace {

// Serializes the lines from the simulator's thread (event and peripheral callbacks) with those
// from the command loop, so they never interleave.
std::mutex saida;

void Imprimir(const QString& linha) {
  std::lock_guard<std::mutex> lock(saida);
  std::cout << linha.toStdString() << std::endl;
}

const char* kUso =
    "usage: sim_almitec [--address 127.0.0.1] [--udp 2000] [--tcp1 2000] [--tcp2 2001] [--no-tcp1] [--no-tcp2]\n"
    "                   [--period MS] [--printer 0|1] [--ticket-sensor N]\n";

const char* kAjuda =
    "commands:\n"
    "  on N | off N          input N (1-7) active / inactive\n"
    "  take                  the ticket in the printer's mouth is taken\n"
    "  send1 TEXT | send2 TEXT   a reader sends TEXT and a carriage return on link 01 / 02\n"
    "  raw HEX               a raw datagram to the server (e.g. raw 55AA02)\n"
    "  drop1 | drop2         close the server's connection on link 01 / 02\n"
    "  state                 inputs and display now\n"
    "  wait link1|link2 MS   until the server is connected on that link\n"
    "  wait display MS [TEXT]  until the display shows TEXT (its two lines, trimmed, joined by a blank),\n"
    "                        or without TEXT until the next display text arrives\n"
    "  wait ticket MS        until a ticket not reported yet has been printed and cut; answers its number\n"
    "  wait gate MS          until a relay not reported yet has been switched on and off again\n"
    "  sleep MS              pause before the next command\n"
    "  echo TEXT             prints TEXT\n"
    "  quit                  (also the end of the input)\n"
    "each wait answers \"ok ...\" or \"timeout ...\" on a line of its own\n";

/// The display's two lines as one: |upper|lower|, each line 16 characters wide.
QString Tela(const almitec::TAlmitecDisplayLinhas& d) {
  // leftJustified pads a shorter line to 16 but does not cut a longer one, so the frame widens for
  // a text over 16 characters.
  return "|" + d.superior.leftJustified(16) + "|" + d.inferior.leftJustified(16) + "|";
}

/// The display's text as a "wait display" matches it.
QString TextoTela(const almitec::TAlmitecDisplayLinhas& d) {
  // Example: upper "  BEM VINDO ", lower "" gives "BEM VINDO " and then "BEM VINDO"; the outer
  // trim drops the joining blank when a line is empty.
  return (d.superior.trimmed() + " " + d.inferior.trimmed()).trimmed();
}

/// What the "wait" commands have reported so far, so that each waits for something new.
struct Relatado {
  // Counts of display frames, cut tickets and completed pulses already answered by a wait.
  std::size_t displays = 0;
  std::size_t tickets = 0;
  std::size_t pulsos = 0;
};

/// Completed relay pulses: a relay switched on, then off.
std::vector<int> Pulsos(AlmitecBoardSim& sim) {
  std::vector<int> pulsos;
  // Indexed by relay number, 1 or 2; slot 0 stays unused.
  std::array<bool, 3> ligado{false, false, false};
  for (const auto& r : sim.Reles()) {
    if (r.rele < 1 || r.rele > 2) continue;
    if (r.ligado) {
      ligado[r.rele] = true;
    } else if (ligado[r.rele]) {
      ligado[r.rele] = false;
      pulsos.push_back(r.rele);
    }
  }
  return pulsos;
}

std::vector<TAlmitecTicketLido> Cortados(AlmitecBoardSim& sim, int periferico) {
  // The ticket still being printed, the one with no cut yet, is dropped.
  std::vector<TAlmitecTicketLido> tickets = sim.Tickets(periferico);
  std::erase_if(tickets, [](const TAlmitecTicketLido& t) { return !t.cortado; });
  return tickets;
}

/// One "wait" command: prints its answer line.
void Esperar(AlmitecBoardSim& sim, const QStringList& partes, Relatado& relatado) {
  // value() gives an empty string for a missing part, so a bare "wait" still reaches the checks
  // below.
  const QString oque = partes.value(1).toLower();
  bool numero = false;
  const auto limite = std::chrono::milliseconds(partes.value(2).toInt(&numero));
  if (!numero) {
    // Even a malformed wait answers with a "timeout" line, so a script waiting for ok/timeout is
    // not left hanging.
    Imprimir("timeout " + oque + ": the wait needs a time in milliseconds");
    return;
  }
  if (oque == "link1" || oque == "link2") {
    const int periferico = oque == "link1" ? 0 : 1;
    const bool ok = sim.Aguardar([&] { return sim.TCPConectado(periferico); }, limite);
    Imprimir((ok ? "ok " : "timeout ") + oque);
  } else if (oque == "display") {
    const QString texto = partes.mid(3).join(' ');
    // Captured before waiting; the predicate compares against this count.
    const std::size_t vistos = relatado.displays;
    const bool ok = sim.Aguardar(
        [&] {
          const auto displays = sim.Displays();
          // Without TEXT, any display frame beyond those already reported ends the wait.
          if (texto.isEmpty()) return displays.size() > vistos;
          // With TEXT only the current display is checked, so a text already on the display ends
          // the wait at once.
          return !displays.empty() && TextoTela(sim.DisplayAtual()).contains(texto);
        },
        limite);
    // Updated on timeout too, so the next bare display wait waits for a frame after this point.
    relatado.displays = sim.Displays().size();
    Imprimir((ok ? "ok display " : "timeout display ") + Tela(sim.DisplayAtual()));
  } else if (oque == "ticket") {
    std::vector<TAlmitecTicketLido> tickets;
    const bool ok = sim.Aguardar(
        [&] {
          tickets.clear();
          // The cut tickets of both links are counted together, link 01 first, against one
          // reported count.
          for (int p = 0; p < 2; ++p) {
            for (auto& t : Cortados(sim, p)) tickets.push_back(std::move(t));
          }
          return tickets.size() > relatado.tickets;
        },
        limite);
    if (!ok) {
      Imprimir("timeout ticket");
      return;
    }
    // Reports the first unreported ticket and advances the count by one, so a later wait reports
    // the next.
    const TAlmitecTicketLido& t = tickets[relatado.tickets++];
    Imprimir("ok ticket " + t.codigoBarras + " " + t.linhas.join(" / "));
  } else if (oque == "gate") {
    std::vector<int> pulsos;
    const bool ok = sim.Aguardar(
        [&] {
          // Recomputed from the whole relay timeline on each check.
          pulsos = Pulsos(sim);
          return pulsos.size() > relatado.pulsos;
        },
        limite);
    if (!ok) {
      Imprimir("timeout gate");
      return;
    }
    Imprimir(QString("ok gate relay %1").arg(pulsos[relatado.pulsos++]));
  } else {
    Imprimir("timeout " + oque + ": unknown wait; type \"help\"");
  }
}

QString Descrever(const AlmitecBoardSim::Evento& e) {
  using T = AlmitecBoardSim::Evento::Tipo;
  // Time since Start, right-aligned to 7 characters so that successive lines align.
  const QString t = QString("[%1 ms] ").arg(e.instante.count(), 7);
  switch (e.tipo) {
    case T::StatusRequest:
      return t + "status request";
    case T::Saidas: {
      const auto acao = [](almitec::AcaoRele a) {
        switch (a) {
          case almitec::AcaoRele::Ligar:
            return "on";
          case almitec::AcaoRele::Desligar:
            return "off";
          case almitec::AcaoRele::Invalida:
            // Both on and off bits set in one frame.
            return "on+off?";
          case almitec::AcaoRele::Nenhuma:
            break;
        }
        return "-";
      };
      return t + QString("outputs %1  relay1 %2%3  relay2 %4%5")
                     .arg(QString::fromLatin1(e.frame.dados.toHex(' ')))
                     .arg(acao(e.saidas.rele1))
                     .arg(e.saidas.pulsoRele1 ? QString(" (pulse %1)").arg(e.saidas.tempoRele1) : QString())
                     .arg(acao(e.saidas.rele2))
                     .arg(e.saidas.pulsoRele2 ? QString(" (pulse %1)").arg(e.saidas.tempoRele2) : QString());
    }
    case T::Display:
      return t + "display " + Tela(e.display);
    case T::Sinal:
      return t + (e.sinalLigado ? "signal on" : "signal off");
    case T::Outro:
      return t + "command " + QString::number(e.frame.comando) + " " + QString::fromLatin1(e.bruto.toHex(' '));
    case T::Invalido:
      return t + "INVALID " + QString::fromLatin1(e.bruto.toHex(' ')) + ": " + e.erro;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  AlmitecBoardSim::Config config;
  // Fixed ports and a 500 ms status period instead of the Config defaults (ephemeral ports, no
  // period). UDP and TCP may both use 2000 because they are separate port spaces.
  config.portaUDP = 2000;
  config.portasTCP = {2000, 2001};
  config.periodoStatus = std::chrono::milliseconds(500);
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Consumes the option's value. A missing value prints the usage and exits with code 2.
    const auto valor = [&]() -> QString {
      if (i + 1 >= args.size()) {
        std::cerr << kUso;
        std::exit(2);
      }
      return args[++i];
    };
    if (a == "--address") {
      config.endereco = valor();
    } else if (a == "--udp") {
      // A value that is not a number gives 0, which Config treats as an ephemeral port.
      config.portaUDP = static_cast<quint16>(valor().toUInt());
    } else if (a == "--tcp1") {
      config.portasTCP[0] = static_cast<quint16>(valor().toUInt());
    } else if (a == "--tcp2") {
      config.portasTCP[1] = static_cast<quint16>(valor().toUInt());
    } else if (a == "--no-tcp1") {
      config.tcpAtivo[0] = false;
    } else if (a == "--no-tcp2") {
      config.tcpAtivo[1] = false;
    } else if (a == "--period") {
      config.periodoStatus = std::chrono::milliseconds(valor().toInt());
    } else if (a == "--printer") {
      config.perifericoImpressora = valor().toInt();
    } else if (a == "--ticket-sensor") {
      config.entradaSensorTicket = valor().toInt();
    } else {
      std::cerr << kUso;
      // Any unknown argument ends the program after the usage; only --help does so with code 0.
      return a == "--help" ? 0 : 2;
    }
  }

  AlmitecBoardSim sim;
  // Called on the simulator's thread (under its lock: they must not call back into it).
  QByteArray impresso[2];
  std::size_t cortados[2] = {0, 0};
  sim.OnEvento = [](const AlmitecBoardSim::Evento& e) { Imprimir(Descrever(e)); };
  // Runs on the simulator's thread, so it only touches impresso and cortados, which the command
  // loop never reads.
  sim.OnTCP = [&](int periferico, const QByteArray& bytes) {
    Imprimir(QString("link 0%1 <- %2").arg(periferico + 1).arg(QString::fromLatin1(bytes.toHex(' '))));
    impresso[periferico] += bytes;
    std::vector<TAlmitecTicketLido> tickets = LerTicketsImpressos(impresso[periferico]);
    std::erase_if(tickets, [](const TAlmitecTicketLido& t) { return !t.cortado; });
    for (std::size_t i = cortados[periferico]; i < tickets.size(); ++i) {
      Imprimir(QString("link 0%1 printed ticket %2: %3")
                   .arg(periferico + 1)
                   .arg(tickets[i].codigoBarras)
                   .arg(tickets[i].linhas.join(" / ")));
    }
    // A ticket reported here stays in the count; the stream only grows, so the cut tickets before
    // it never change.
    cortados[periferico] = tickets.size();
  };
  try {
    // Start throws Exception when a socket cannot be opened; the message goes to stderr and the
    // exit code is 1.
    sim.Start(config);
  } catch (const Exception& e) {
    std::cerr << e.Message().toStdString() << std::endl;
    return 1;
  }
  Imprimir(QString("Almitec board on %1: UDP %2, link 01 TCP %3, link 02 TCP %4")
               .arg(config.endereco)
               .arg(sim.PortaUDP())
               .arg(config.tcpAtivo[0] ? QString::number(sim.PortaTCP(0)) : QString("off"))
               .arg(config.tcpAtivo[1] ? QString::number(sim.PortaTCP(1)) : QString("off")));
  Imprimir("type \"help\" for the commands");

  Relatado relatado;
  std::string linha;
  while (std::getline(std::cin, linha)) {
    // Repeated blanks are collapsed, so "on   3" reads like "on 3".
    const QStringList partes = QString::fromStdString(linha).split(' ', Qt::SkipEmptyParts);
    if (partes.isEmpty()) continue;
    const QString cmd = partes[0].toLower();
    // Everything after the first blank, spacing kept, for commands whose argument is free text.
    const QString resto = QString::fromStdString(linha).section(' ', 1);
    if (cmd == "quit" || cmd == "exit") break;
    if (cmd == "help") {
      Imprimir(kAjuda);
    } else if ((cmd == "on" || cmd == "off") && partes.size() == 2) {
      // Only the form "on N" / "off N" with exactly one argument is taken; anything else falls
      // through to "unknown command".
      sim.SetEntrada(partes[1].toInt(), cmd == "on");
    } else if (cmd == "take") {
      sim.RetirarTicket();
    } else if (cmd == "send1" || cmd == "send2") {
      // The carriage return ends the text the way a reader's line would.
      if (!sim.EnviarTCP(cmd == "send1" ? 0 : 1, resto.toLatin1() + '\r')) Imprimir("no server on that link");
    } else if (cmd == "raw" && partes.size() == 2) {
      if (!sim.EnviarDatagrama(QByteArray::fromHex(partes[1].toLatin1()))) Imprimir("server address not known yet");
    } else if (cmd == "drop1" || cmd == "drop2") {
      sim.DerrubarTCP(cmd == "drop1" ? 0 : 1);
    } else if (cmd == "wait") {
      Esperar(sim, partes, relatado);
    } else if (cmd == "sleep" && partes.size() == 2) {
      // Blocks the command loop only; the simulator's thread goes on answering and recording
      // meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(partes[1].toInt()));
    } else if (cmd == "echo") {
      Imprimir(resto);
    } else if (cmd == "state") {
      QString entradas;
      const auto e = sim.Entradas();
      // Inputs are shown numbered from 1, matching the on/off commands.
      for (std::size_t n = 0; n < e.size(); ++n) entradas += QString(" %1:%2").arg(n + 1).arg(e[n] ? "on" : "off");
      const auto d = sim.DisplayAtual();
      Imprimir("inputs" + entradas);
      Imprimir("display " + Tela(d));
      for (int p = 0; p < 2; ++p) {
        for (const auto& t : sim.Tickets(p)) {
          Imprimir(QString("link 0%1 ticket %2 %3: %4")
                       .arg(p + 1)
                       .arg(t.codigoBarras)
                       .arg(t.cortado ? "cut" : "printing")
                       .arg(t.linhas.join(" / ")));
        }
      }
    } else {
      Imprimir("unknown command; type \"help\"");
    }
  }
  // Reached on quit, exit or the end of standard input.
  sim.Stop();
  return 0;
}
