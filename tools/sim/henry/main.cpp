// sim_henry: a Henry 8X access controller on a TCP port, driven from standard input.
#include <cstdio>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include "platform/Exception.h"
#include "server/equipment/henry/HenryMessages.h"
#include "tools/sim/henry/HenrySimulator.h"

namespace {

void Usage() {
  std::fputs(
      "usage: sim_henry [--port N] [--address A] [--reply ok|silence|split|late|error=CODE]\n"
      "commands on standard input:\n"
      "  acesso NUMERO LEITORA [INDICE]    access request (+REON+000+0) with the current time\n"
      "  passagem NUMERO LEITORA [INDICE]  passage report (+REON+000+1)\n"
      "  reply ok|silence|split|late|error=CODE\n"
      "  cair                              drop the server's link\n"
      "  sair                              end\n",
      stderr);
}

bool ParseReply(const QString& text, HenrySimulator& sim) {
  if (text == "ok") {
    sim.SetReply(HenrySimulator::ReplyMode::Ok);
  } else if (text == "silence") {
    sim.SetReply(HenrySimulator::ReplyMode::Silence);
  } else if (text == "split") {
    sim.SetReply(HenrySimulator::ReplyMode::Split, 0, std::chrono::milliseconds(200));
  } else if (text == "late") {
    sim.SetReply(HenrySimulator::ReplyMode::Late, 0, std::chrono::milliseconds(1500));
  } else if (text.startsWith("error=")) {
    bool ok = false;
    const int code = text.mid(6).toInt(&ok);
    if (!ok) return false;
    sim.SetReply(HenrySimulator::ReplyMode::Error, code);
  } else {
    return false;
  }
  return true;
}

void Print(const QString& line) {
  std::fprintf(stdout, "%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  HenrySimulator sim;
  quint16 port = 3000;
  QString address = QStringLiteral("127.0.0.1");
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--port" && i + 1 < args.size()) {
      port = static_cast<quint16>(args[++i].toUInt());
    } else if (a == "--address" && i + 1 < args.size()) {
      address = args[++i];
    } else if (a == "--reply" && i + 1 < args.size()) {
      if (!ParseReply(args[++i], sim)) {
        Usage();
        return 2;
      }
    } else {
      Usage();
      return a == "--help" ? 0 : 2;
    }
  }

  sim.OnReceived = [](const HenrySimulator::Received& r) {
    switch (r.kind) {
      case HenrySimulator::Received::Kind::Release:
        Print(QStringLiteral("LIBERACAO indice=%1 codigo=%2").arg(r.index).arg(r.releaseCode));
        break;
      case HenrySimulator::Received::Kind::Message:
        Print(QStringLiteral("MENSAGEM indice=%1 \"%2\"").arg(r.index, r.message));
        break;
      case HenrySimulator::Received::Kind::Clock:
        Print("RELOGIO " + r.clock);
        break;
      case HenrySimulator::Received::Kind::Other:
        Print("OUTRO " + r.text);
        break;
    }
  };
  sim.OnError = [](const QString& error) { Print("ERRO " + error); };

  try {
    port = sim.Start(port, address);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  Print(QStringLiteral("Henry 8X simulado em %1:%2").arg(address).arg(port));

  std::string line;
  while (std::getline(std::cin, line)) {
    const QStringList w = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
    if (w.isEmpty()) continue;
    if (w[0] == "sair") break;
    if (w[0] == "cair") {
      sim.DropConnection();
    } else if (w[0] == "reply" && w.size() == 2) {
      if (!ParseReply(w[1], sim)) Usage();
    } else if ((w[0] == "acesso" || w[0] == "passagem") && (w.size() == 3 || w.size() == 4)) {
      const QString kind = w[0] == "acesso" ? henry::kTipoAcesso : henry::kTipoPassagem;
      const QString index = w.size() == 4 ? w[3] : QStringLiteral("01");
      const QString now = QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss");
      sim.SendRequest(index, kind, w[1], now, w[2].toInt());
    } else {
      Usage();
    }
  }
  sim.Stop();
  return 0;
}
