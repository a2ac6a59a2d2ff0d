// The kiosk's ticket lookup as a driver meets it: from the Enter that ends a ticket read to the payment
// page painted with the fee, through the real main form (offscreen) against a fresh Firebird database
// with forced writes on, as a car park's database has them. Each lookup runs the whole path: terminal
// check (printer, database probe, operator register), the open movement, the server's time, the fee.
//   bench_kiosk [--lookups N] [--async-writes]
// Prints p50, p99 and max over the lookups (default 200), after a few warm-up lookups.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "kiosk/App.h"
#include "kiosk/ZVRMain.h"
#include "kiosk/ZelvorRuroDar.h"
#include "platform/Exception.h"
#include "tests/kiosk/support/KioskDatabase.h"
#include "tests/kiosk/support/KioskFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAquecimento = 10;

struct Opcoes {
  int consultas = 200;
  bool escritaAssincrona = false;
};

Opcoes LerOpcoes(const QStringList& args) {
  Opcoes o;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == "--lookups" && i + 1 < args.size()) o.consultas = args[++i].toInt();
    if (args[i] == "--async-writes") o.escritaAssincrona = true;
  }
  return o;
}

double Percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void Teclar(QWidget& janela, int tecla, const QString& texto) {
  QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
  QCoreApplication::sendEvent(&janela, &evento);
}

/// One lookup: the number typed, then the Enter timed until the payment page is painted.
double Consultar(TZVR_Main& principal, const QString& numero) {
  for (const QChar c : numero) Teclar(principal, c.unicode(), QString(c));
  const auto inicio = Clock::now();
  Teclar(principal, Qt::Key_Return, "\r");
  if (principal.pgGeral->currentWidget() != principal.tabFormaPGTO)
    throw Exception("ticket " + numero + " did not reach the payment page");
  principal.repaint();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
  principal.pnlFormaPGTOPBtnCancelar->click();
  return ms;
}

int Executar(const Opcoes& o) {
  kiosk_fixture::KioskDatabase base("bench_kiosk");
  const QString modo = o.escritaAssincrona ? "async" : "sync";
  if (QProcess::execute("gfix", {"-user", "SYSDBA", "-password", TestDatabase::FirebirdPassword(), "-write", modo,
                                 "127.0.0.1:" + base.db.Path()}) != 0)
    throw Exception("gfix -write " + modo + " failed");
  const kiosk_fixture::KioskSeed seed = base.SeedKiosk();
  const int total = kAquecimento + o.consultas;
  QStringList tickets;
  for (int i = 0; i < total; ++i) {
    tickets << QString("2501%1").arg(i, 8, 10, QChar('0'));
    base.AddMovto({.numero = tickets.back(),
                   .entrada = base.Now().AddMinutes(-(40 + i * 7)),
                   .tabelaID = seed.acesso.tabelaCarro});
  }

  kiosk_fixture::KioskFolder pasta;
  pasta.WriteDatabaseIni(base.db);
  pasta.SetConfig("VEVAZAV", "USUARIO", seed.login);
  pasta.SetConfig("VEVAZAV", "SENHAUSUARIO", seed.senha);
  TInicioQuiosque quiosque = IniciarQuiosque(pasta.ExecutablePath());
  if (!quiosque.Main) throw Exception("the kiosk did not start");
  TZVR_Main& principal = *quiosque.Main;
  principal.resize(1024, 768);
  principal.show();
  QCoreApplication::processEvents();

  std::vector<double> tempos;
  for (int i = 0; i < total; ++i) {
    const double ms = Consultar(principal, tickets[i]);
    if (i >= kAquecimento) tempos.push_back(ms);
  }
  std::printf("Kiosk lookup, Enter to payment page painted, %d lookups, forced writes %s\n", o.consultas,
              o.escritaAssincrona ? "off" : "on");
  std::printf("%10s %10s %10s\n", "p50 ms", "p99 ms", "max ms");
  std::printf("%10.1f %10.1f %10.1f\n", Percentil(tempos, 0.5), Percentil(tempos, 0.99),
              *std::max_element(tempos.begin(), tempos.end()));
  quiosque.Main.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  try {
    return Executar(LerOpcoes(aplicacao.arguments().mid(1)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_kiosk: %s\n", e.what());
    return 2;
  }
}
