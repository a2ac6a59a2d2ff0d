// sim_henry: a Henry 8X access controller on a TCP port, driven by commands from standard input or a
// script file. Everything the server sends is printed as it arrives; the commands that wait print
// one result line that begins with "= ", so a driving script can wait for it.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include "platform/Exception.h"
#include "server/equipment/henry/HenryMessages.h"
#include "tools/sim/henry/HenrySimulator.h"

namespace {

using namespace std::chrono_literals;
using Received = HenrySimulator::Received;

// kEsperaConexao is the default limit of "aguardar conexao", and kEsperaResposta the default of
// "aguardar resposta" and the fixed limit of "esperar liberacao" and "esperar mensagem", which
// take no time argument; kPasso is the polling step of every wait loop below.
constexpr auto kEsperaConexao = 30s;
constexpr auto kEsperaResposta = 10s;
constexpr auto kPasso = 10ms;

// Goes to stderr, so the help text never mixes with the "= " result lines a driving script reads
// from stdout.
void Usage() {
  std::fputs(
      "usage: sim_henry [--port N] [--address A] [--reply MODE] [--reply-form FORM] [--name NAME] [--script FILE]\n"
      "Commands come from FILE, or from standard input; blank lines and lines starting with # are skipped.\n"
      "  acesso NUMERO LEITORA [INDICE]    access request (+REON+000+0) with the current time\n"
      "  passagem NUMERO LEITORA [INDICE]  passage report (+REON+000+1)\n"
      "  reply ok|silence|split|late|error=CODE\n"
      "  reply-form short|long\n"
      "  aguardar conexao [SEGUNDOS]       waits until the server is connected and has set the clock\n"
      "  aguardar resposta [SEGUNDOS]      waits for the answer to the last request\n"
      "  esperar liberacao [CODIGO]        waits for the answer; it must be a release (with that code)\n"
      "  esperar mensagem TEXTO            waits for the answer; it must be that display text\n"
      "  esperar nada [SEGUNDOS]           the last request must get no answer within the time (default 1)\n"
      "  pausa MILISSEGUNDOS\n"
      "  cair                              drop the server's link\n"
      "  sair                              end\n"
      "Waiting commands print one line: \"= CONECTADO\", \"= LIBERACAO indice=.. codigo=..\",\n"
      "\"= MENSAGEM indice=.. \\\"TEXT\\\"\", \"= NENHUMA\" or \"= FALHA ...\". The exit status is 1 when an\n"
      "expectation failed or a wait ran out, 0 otherwise.\n"
      "MODE: ok (default), silence, split, late, error=CODE (a reply code of 10 or more is an error).\n"
      "FORM: how a release is answered: short (default) \"01+REON+00\", long \"01+REON+000+0]\".\n"
      "--port 0 listens on a port the system chooses; the first line printed tells which.\n",
      stderr);
}

// Maps a reply word onto SetReply: split sends its two chunks 200 ms apart and late answers after
// 1500 ms, while ok, silence and error keep the default delay; "error=12" sets Error with code 12.
// An unknown word or a non-numeric code such as "error=x" returns false and leaves the previous
// setting in place.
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

bool ParseReplyForm(const QString& text, HenrySimulator& sim) {
  if (text == "short") {
    sim.SetReplyForm(HenrySimulator::ReplyForm::Short);
  } else if (text == "long") {
    sim.SetReplyForm(HenrySimulator::ReplyForm::Long);
  } else {
    return false;
  }
  return true;
}

/// Runs the commands of one controller and prints what happens, each line tagged with its name.
class Console {
 public:
  // With an empty name no prefix is added; otherwise every line starts with "[NAME] ", so several
  // simulators writing to one terminal can be told apart.
  Console(HenrySimulator& sim, QString name) : sim_(sim), prefix_(name.isEmpty() ? QString() : "[" + name + "] ") {}

  void Print(const QString& line) {
    // Flushing after every line lets a script reading through a pipe see each "= " line at once,
    // not when a buffer fills.
    std::fprintf(stdout, "%s%s\n", prefix_.toUtf8().constData(), line.toUtf8().constData());
    std::fflush(stdout);
  }
  // The same text serves the frame log and the result lines; for example, a release at index "01"
  // with code 0 gives "LIBERACAO indice=01 codigo=0". An Other frame falls through to its raw
  // text.
  static QString Describe(const Received& r) {
    switch (r.kind) {
      case Received::Kind::Release:
        return QStringLiteral("LIBERACAO indice=%1 codigo=%2").arg(r.index).arg(r.releaseCode);
      case Received::Kind::Message:
        return QStringLiteral("MENSAGEM indice=%1 \"%2\"").arg(r.index, r.message);
      case Received::Kind::Clock:
        return "RELOGIO " + r.clock;
      case Received::Kind::Other:
        break;
    }
    return "OUTRO " + r.text;
  }

  bool Failed() const { return failed_; }

  /// One command line; false for "sair".
  bool Run(const QString& line) {
    const QString trimmed = line.trimmed();
    // Blank and comment lines count as handled, so they never end the run.
    if (trimmed.isEmpty() || trimmed.startsWith('#')) return true;
    // Splitting with SkipEmptyParts tolerates repeated spaces; w[0] exists because trimmed is not
    // empty here.
    const QStringList w = trimmed.split(' ', Qt::SkipEmptyParts);
    const QString& cmd = w[0];
    if (cmd == "sair") return false;
    if (cmd == "cair") {
      sim_.DropConnection();
    } else if (cmd == "reply" && w.size() == 2) {
      if (!ParseReply(w[1], sim_)) Bad(trimmed);
    } else if (cmd == "reply-form" && w.size() == 2) {
      if (!ParseReplyForm(w[1], sim_)) Bad(trimmed);
    } else if ((cmd == "acesso" || cmd == "passagem") && (w.size() == 3 || w.size() == 4)) {
      // The index defaults to "01" when the fourth word is left out.
      Send(cmd == "acesso" ? henry::kTipoAcesso : henry::kTipoPassagem, w[1], w[2], w.size() == 4 ? w[3] : "01");
    } else if (cmd == "aguardar" && w.size() >= 2 && w[1] == "conexao") {
      AwaitConnection(Seconds(w, 2, kEsperaConexao));
    } else if (cmd == "aguardar" && w.size() >= 2 && w[1] == "resposta") {
      const auto r = AwaitAnswer(Seconds(w, 2, kEsperaResposta));
      if (r) {
        Print("= " + Describe(*r));
      } else {
        Fail("sem resposta");
      }
    } else if (cmd == "esperar" && w.size() >= 2 && w[1] == "liberacao") {
      // A missing or non-numeric code gives 0, which ExpectRelease takes as "any code".
      ExpectRelease(w.size() >= 3 ? w[2].toInt() : 0);
    } else if (cmd == "esperar" && w.size() >= 3 && w[1] == "mensagem") {
      // Takes everything from the third word on, so a display text keeps its inner spaces:
      // "esperar mensagem ACESSO LIBERADO" expects "ACESSO LIBERADO".
      ExpectMessage(trimmed.section(' ', 2, -1, QString::SectionSkipEmpty));
    } else if (cmd == "esperar" && w.size() >= 2 && w[1] == "nada") {
      ExpectNothing(Seconds(w, 2, std::chrono::milliseconds(1000)));
    } else if (cmd == "pausa" && w.size() == 2) {
      // A non-numeric argument gives 0 ms, so no pause.
      std::this_thread::sleep_for(std::chrono::milliseconds(w[1].toInt()));
    } else {
      Bad(trimmed);
    }
    return true;
  }

 private:
  // Reads the optional seconds argument at position i; fractions are allowed, so "1.5" gives 1500
  // ms. A missing, non-numeric or negative value gives the fallback.
  static std::chrono::milliseconds Seconds(const QStringList& w, int i, std::chrono::milliseconds fallback) {
    if (w.size() <= i) return fallback;
    bool ok = false;
    const double s = w[i].toDouble(&ok);
    return ok && s >= 0 ? std::chrono::milliseconds(static_cast<qint64>(s * 1000)) : fallback;
  }

  // Marks the run as failed, so the exit status becomes 1, but processing goes on with the next
  // line.
  void Bad(const QString& line) {
    Fail("comando desconhecido: " + line);
    Usage();
  }
  void Fail(const QString& why) {
    failed_ = true;
    Print("= FALHA " + why);
  }

  // The reader must be an integer and the index exactly two characters. mark_ records how many
  // frames had arrived, so AwaitAnswer only looks at frames that come after this request. The
  // printed text and the sent frame share the same `now`, so the log shows exactly what went out.
  void Send(const QString& kind, const QString& number, const QString& reader, const QString& index) {
    bool ok = false;
    const int r = reader.toInt(&ok);
    if (!ok || index.size() != 2) return Bad(number + " " + reader + " " + index);
    mark_ = sim_.ReceivedFrames().size();
    index_ = index;
    const QString now = QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss");
    Print("ENVIADO " + HenrySimulator::RequestText(index, kind, number, now, r));
    sim_.SendRequest(index, kind, number, now, r);
  }

  // Being connected is not enough: a clock frame must also have arrived. The search covers every
  // frame since Start and ignores mark_.
  void AwaitConnection(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (sim_.Connected()) {
        for (const auto& r : sim_.ReceivedFrames())
          if (r.kind == Received::Kind::Clock) return Print("= CONECTADO");
      }
      std::this_thread::sleep_for(kPasso);
    }
    Fail("servidor não conectou");
  }

  /// The first release or display text at the last request's index (or at "01", where the server
  /// shows its errors) since the request went out.
  std::optional<Received> AwaitAnswer(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto frames = sim_.ReceivedFrames();
      // Clock and other frames are passed over but not consumed; mark_ only moves past a matching
      // answer.
      for (size_t i = mark_; i < frames.size(); ++i) {
        const auto& r = frames[i];
        if ((r.kind == Received::Kind::Release || r.kind == Received::Kind::Message) &&
            (r.index == index_ || r.index == "01")) {
          // Moving the mark past the match keeps the next wait from returning the same frame
          // again.
          mark_ = i + 1;
          return r;
        }
      }
      // The deadline is checked only after a scan, so even a zero limit looks at the frames once.
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(kPasso);
    }
  }

  void ExpectRelease(int code) {
    const auto r = AwaitAnswer(kEsperaResposta);
    if (!r) return Fail("esperava liberação, sem resposta");
    // Code 0 accepts a release with any code; a display text where a release was expected is a
    // failure, and the line shows what came instead.
    if (r->kind != Received::Kind::Release || (code != 0 && r->releaseCode != code)) {
      return Fail("esperava liberação, veio " + Describe(*r));
    }
    Print("= " + Describe(*r));
  }
  void ExpectMessage(const QString& text) {
    const auto r = AwaitAnswer(kEsperaResposta);
    if (!r) return Fail("esperava \"" + text + "\", sem resposta");
    if (r->kind != Received::Kind::Message || r->message != text) {
      return Fail("esperava \"" + text + "\", veio " + Describe(*r));
    }
    Print("= " + Describe(*r));
  }
  // Passes only when the whole limit goes by with no answer; an answer that does arrive is
  // consumed and reported.
  void ExpectNothing(std::chrono::milliseconds limit) {
    const auto r = AwaitAnswer(limit);
    if (r) return Fail("esperava nenhuma resposta, veio " + Describe(*r));
    Print("= NENHUMA");
  }

  HenrySimulator& sim_;
  QString prefix_;
  // mark_ is the position in ReceivedFrames where the search for the next answer starts; index_ is
  // the last request's index, "01" before any request.
  size_t mark_ = 0;
  QString index_ = QStringLiteral("01");
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  HenrySimulator sim;
  // The default port is 3000. A non-numeric --port value converts to 0, which Start turns into an
  // ephemeral port.
  quint16 port = 3000;
  QString address = QStringLiteral("127.0.0.1");
  QString name;
  QString script;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--port" && i + 1 < args.size()) {
      port = static_cast<quint16>(args[++i].toUInt());
    } else if (a == "--address" && i + 1 < args.size()) {
      address = args[++i];
    } else if (a == "--name" && i + 1 < args.size()) {
      name = args[++i];
    } else if (a == "--script" && i + 1 < args.size()) {
      script = args[++i];
    } else if (a == "--reply" && i + 1 < args.size()) {
      if (!ParseReply(args[++i], sim)) {
        Usage();
        return 2;
      }
    } else if (a == "--reply-form" && i + 1 < args.size()) {
      if (!ParseReplyForm(args[++i], sim)) {
        Usage();
        return 2;
      }
    } else {
      // Any unknown option, or a known one without its value, prints the usage; the exit status is
      // 0 only for --help.
      Usage();
      return a == "--help" ? 0 : 2;
    }
  }

  Console console(sim, name);
  // Set before Start because they run on the simulator's thread; frames and errors are printed as
  // they arrive, between the command results.
  sim.OnReceived = [&console](const Received& r) { console.Print(Console::Describe(r)); };
  sim.OnError = [&console](const QString& error) { console.Print("ERRO " + error); };

  std::ifstream file;
  if (!script.isEmpty()) {
    file.open(script.toStdString());
    if (!file) {
      std::fprintf(stderr, "sim_henry: cannot read %s\n", script.toUtf8().constData());
      return 2;
    }
  }
  // Commands come from the script when one is given, otherwise from stdin.
  std::istream& in = script.isEmpty() ? std::cin : file;

  try {
    // Start returns the port actually bound, so with --port 0 the first printed line names the
    // chosen port.
    port = sim.Start(port, address);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  console.Print(QStringLiteral("Henry 8X simulado em %1:%2").arg(address).arg(port));

  std::string line;
  // The loop ends at end of input or at "sair"; either way the simulator is stopped, and the exit
  // status reflects any failed expectation.
  while (std::getline(in, line)) {
    if (!console.Run(QString::fromStdString(line))) break;
  }
  sim.Stop();
  return console.Failed() ? 1 : 0;
}
