// The Henry 8X access decision under load: 1, 10, 50 and 200 simulated controllers on 127.0.0.1
// (half entry gates, model 1; half exit gates, model 2), each sending one ticket read every 500 ms,
// served by the real Henry workers against a fresh Firebird database.
//   bench_henry [--duration SECONDS] [--sizes 1,10,50,200] [--interval MS] [--async-writes]
// First the database work of one request, entry and exit apart: statements executed and prepared
// and transactions started, from the layer's counts over a run of single requests. Then per size:
// request-to-release latency (from the moment the request left the controller to the moment the
// release arrived there) p50, p99 and max, requests per second, the slowest first request of a
// controller, and the movements recorded against the requests sent, which must match exactly. The
// floor is one plain Firebird insert-and-commit round trip on the same database.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/Sleeper.h"
#include "platform/sql/SqlCounts.h"
#include "server/equipment/henry/HenryFrame.h"
#include "server/equipment/henry/HenryMessages.h"
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"
#include "tests/domain/AccessFixture.h"
#include "tests/support/BenchFloor.h"
#include "tools/sim/henry/HenrySimulator.h"
#include "tools/sim/proxy/FaultProxy.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Received = HenrySimulator::Received;

struct Options {
  bool escritaAssincrona = false;
  int duracaoS = 30;
  int intervaloMs = 500;
  std::vector<int> tamanhos{1, 10, 50, 200};
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

/// One simulated controller with its worker, and the timing of its requests: the k-th answer the
/// controller gets is the answer to its k-th request (the worker serves one request at a time).
struct Controlador {
  bool entrada = true;
  std::unique_ptr<HenrySimulator> sim;
  TBRX_ThreadPtr<TZVREquipServiceHenry8x> worker;
  std::vector<QString> tickets;
  size_t proximo = 0;

  std::mutex mutex;
  std::deque<Clock::time_point> enviadosEm;
  std::vector<double> latencias;
  int liberados = 0;
  int negados = 0;
  int respondidos = 0;

  void AoEnviar(const QByteArray& bytes) {
    if (!bytes.contains(henry::kTipoAcesso.toLatin1() + "]")) return;
    std::lock_guard lock(mutex);
    enviadosEm.push_back(Clock::now());
  }
  void AoReceber(const Received& r) {
    if (r.kind != Received::Kind::Release && r.kind != Received::Kind::Message) return;
    const auto agora = Clock::now();
    std::lock_guard lock(mutex);
    ++respondidos;
    if (enviadosEm.empty()) return;
    const auto enviado = enviadosEm.front();
    enviadosEm.pop_front();
    if (r.kind == Received::Kind::Release) {
      ++liberados;
      latencias.push_back(Ms(agora - enviado));
    } else {
      ++negados;
    }
  }
};

/// The same round trip through the connector (a statement that commits itself); median in ms.
double PisoConector(TVekDBConnection& conn) {
  std::vector<double> tempos;
  for (int i = -20; i < 300; ++i) {
    const auto inicio = Clock::now();
    auto q = conn.NewQuery(
        "insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID) values (gen_id(GEN_SYS_LOG_ID, 1), "
        "current_timestamp, :T, 1)");
    q->ParamByName("T").SetAsString("piso");
    q->ExecSQL();
    if (i >= 0) tempos.push_back(Ms(Clock::now() - inicio));
  }
  return Percentil(tempos, 0.5);
}

/// Requests of the run that counts the database work of one request.
constexpr int kPedidosContados = 20;

/// A goal of the issue, with the figure measured.
struct Meta {
  QString texto;
  double valor = 0;
  bool cumprida = false;
};

struct Resultado {
  int controladores = 0;
  int enviados = 0;
  int respondidos = 0;
  int liberados = 0;
  int negados = 0;
  int entradasEnviadas = 0;
  int saidasEnviadas = 0;
  int entradasGravadas = 0;
  int saidasGravadas = 0;
  double segundos = 0;
  /// The slowest first request of a worker (the warm-up).
  double primeira = 0;
  /// The layer's work during the load (warm-up excluded), all controllers together.
  TSQLCounts trabalho;
  std::vector<double> latencias;
  std::vector<double> latEntrada;
  std::vector<double> latSaida;
};

class Bancada {
 public:
  Bancada(access_fixture::AccessDatabase& base, const Options& o) : base_(base), o_(o) {}

  Resultado Rodar(int n, int rodada) {
    // One warm-up read per controller, then one read per interval.
    const int porControlador = o_.duracaoS * 1000 / o_.intervaloMs + 1;
    std::vector<std::unique_ptr<Controlador>> cs;
    for (int i = 0; i < n; ++i) cs.push_back(NovoControlador(i % 2 == 0, rodada, i, porControlador));
    for (auto& c : cs) Iniciar(*c);
    for (auto& c : cs) AguardarConexao(*c);

    Resultado r;
    r.controladores = n;
    auto enviar = [&](Controlador& c, int k) {
      Enviar(c, k);
      ++r.enviados;
      ++(c.entrada ? r.entradasEnviadas : r.saidasEnviadas);
    };
    auto aguardarRespostas = [&](std::chrono::seconds prazo) {
      const auto limite = Clock::now() + prazo;
      while (Respondidos(cs) < r.enviados && Clock::now() < limite) std::this_thread::sleep_for(10ms);
    };

    // Warm-up: a worker's first request also opens its database sessions; it is timed apart.
    for (auto& c : cs) enviar(*c, 0);
    aguardarRespostas(60s);
    for (auto& c : cs) {
      std::lock_guard lock(c->mutex);
      for (double l : c->latencias) r.primeira = std::max(r.primeira, l);
      c->latencias.clear();
    }

    // The load: each controller sends every interval, the controllers spread over the interval.
    const TSQLCounts antes = SqlCounts();
    const auto inicio = Clock::now() + 100ms;
    const auto intervalo = std::chrono::milliseconds(o_.intervaloMs);
    for (int k = 1; k < porControlador; ++k) {
      for (int i = 0; i < n; ++i) {
        std::this_thread::sleep_until(inicio + (k - 1) * intervalo + i * intervalo / n);
        enviar(*cs[i], k);
      }
    }
    aguardarRespostas(30s);
    const auto fim = Clock::now();
    r.trabalho = SqlCounts() - antes;
    // Stopping the workers lets each finish (and commit) the request in hand.
    for (auto& c : cs) c->worker.reset();
    for (auto& c : cs) c->sim->Stop();

    r.segundos = std::chrono::duration<double>(fim - inicio).count();
    for (auto& c : cs) {
      std::lock_guard lock(c->mutex);
      r.respondidos += c->respondidos;
      r.liberados += c->liberados;
      r.negados += c->negados;
      r.latencias.insert(r.latencias.end(), c->latencias.begin(), c->latencias.end());
      auto& lat = c->entrada ? r.latEntrada : r.latSaida;
      lat.insert(lat.end(), c->latencias.begin(), c->latencias.end());
    }
    r.entradasGravadas = Entradas(rodada);
    r.saidasGravadas = Saidas(rodada);
    return r;
  }

  /// The database work of one request at one controller of one kind: after a warm-up request,
  /// `pedidos` requests sent one at a time, each answered before the next; the layer's counts over
  /// them and the round trips `proxy` forwarded meanwhile. False in `confere` when a request was not
  /// released or its movement not recorded.
  TSQLCounts Contar(bool entrada, int pedidos, int rodada, const FaultProxy& proxy, uint64_t& idasVoltas,
                    bool& confere) {
    auto c = NovoControlador(entrada, rodada, 0, pedidos + 1);
    Iniciar(*c);
    AguardarConexao(*c);
    Enviar(*c, 0);
    AguardarRespostas(*c, 1);
    const TSQLCounts antes = SqlCounts();
    const uint64_t idasAntes = proxy.RoundTrips();
    for (int k = 1; k <= pedidos; ++k) {
      Enviar(*c, k);
      AguardarRespostas(*c, k + 1);
    }
    const TSQLCounts depois = SqlCounts();
    idasVoltas = proxy.RoundTrips() - idasAntes;
    c->worker.reset();
    c->sim->Stop();
    const int gravados = entrada ? Entradas(rodada) : Saidas(rodada);
    confere = c->liberados == pedidos + 1 && gravados == pedidos + 1;
    return depois - antes;
  }

 private:
  /// A controller of one kind with its tickets; an exit gate's tickets are paid and released for the
  /// next two hours, one per request, committed before it starts.
  std::unique_ptr<Controlador> NovoControlador(bool entrada, int rodada, int i, int tickets) {
    auto c = std::make_unique<Controlador>();
    c->entrada = entrada;
    const auto agora = base_.Now();
    auto tr = base_.Conn().NewTransaction();
    tr->StartTransaction();
    auto ins = base_.Conn().NewQuery(
        "insert into VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, DH_LIBERADO, FL_STATUS_ACESSO, "
        "GEN_SITUACAO_ID, SEG_USUARIO_ID_ENTRADA, VUVAV_TABELAPRECO_ID, FK_EMPRESA) values (gen_id(GEN_VUVAV_MOVTO_ID, "
        "1), 'SEMPLACA', :N, :E, :L, 1, 1, 1, :T, 'i000000000000000000000001')",
        tr.get());
    ins->Options = {};
    for (int k = 0; k < tickets; ++k) {
      const QString numero = QStringLiteral("%1%2%3%4")
                                 .arg(entrada ? "88" : "25")
                                 .arg(rodada, 2, 10, QChar('0'))
                                 .arg(i, 3, 10, QChar('0'))
                                 .arg(k, 5, 10, QChar('0'));
      c->tickets.push_back(numero);
      if (entrada) continue;
      ins->ParamByName("N").SetAsString(numero);
      ins->ParamByName("E").SetAsDateTime(agora.AddMinutes(-30));
      ins->ParamByName("L").SetAsDateTime(agora.AddMinutes(120));
      ins->ParamByName("T").SetAsInteger(base_.parametros->GetParam43C0D69E());
      ins->ExecSQL();
    }
    tr->Commit();
    return c;
  }

  /// The controller's simulator and its worker, as the supervisor starts them.
  void Iniciar(Controlador& c) {
    c.sim = std::make_unique<HenrySimulator>();
    c.sim->OnSent = [&c](const QByteArray& b) { c.AoEnviar(b); };
    c.sim->OnReceived = [&c](const Received& r) { c.AoReceber(r); };
    const quint16 porta = c.sim->Start(0);
    const qint64 id = ++ultimoEquipamento_;
    Param(id, "TP_EXPEDIDORACESSO", 2);
    Param(id, "NU_LEITORAACESSO", 3);
    Param(id, "NU_LEITORACREDENCIADO", 4);
    Param(id, "NU_PORTA", porta);
    base_.Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                 {{"ACS_EQUIP_ID", id}, {"MM_PARAM", "NU_IPEQUIPAMENTO"}, {"PR_CHAR_100", "127.0.0.1"}});
    c.worker = TBRX_Thread::New<TZVREquipServiceHenry8x>(true);
    c.worker->SetID(id);
    c.worker->FDescricao = QStringLiteral("Bancada %1").arg(id);
    c.worker->FModelo = c.entrada ? 1 : 2;
    c.worker->CarregarParametros();
    c.worker->Start();
  }

  static void AguardarConexao(Controlador& c) {
    if (!c.sim->WaitForReceived([](const Received& r) { return r.kind == Received::Kind::Clock; }, 30s)) {
      throw Exception("a worker did not connect to its controller");
    }
  }

  static void Enviar(Controlador& c, int k) {
    c.sim->SendRequest("01", henry::kTipoAcesso, c.tickets[k], QStringLiteral("12/05/2024 10:20:30"), 3);
  }

  static int Respondidos(const std::vector<std::unique_ptr<Controlador>>& cs) {
    int total = 0;
    for (auto& c : cs) {
      std::lock_guard lock(c->mutex);
      total += c->respondidos;
    }
    return total;
  }

  static void AguardarRespostas(Controlador& c, int quantas) {
    const auto limite = Clock::now() + 30s;
    for (;;) {
      {
        std::lock_guard lock(c.mutex);
        if (c.respondidos >= quantas) return;
      }
      if (Clock::now() >= limite) throw Exception("a request was not answered within 30 s");
      std::this_thread::sleep_for(1ms);
    }
  }

  int Entradas(int rodada) {
    return base_
        .Scalar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD starting with :P", {{"P", "88" + Tag(rodada)}})
        .toInt();
  }
  int Saidas(int rodada) {
    return base_
        .Scalar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD starting with :P and DH_SAIDA is not null",
                {{"P", "25" + Tag(rodada)}})
        .toInt();
  }
  static QString Tag(int rodada) { return QStringLiteral("%1").arg(rodada, 2, 10, QChar('0')); }

  void Param(qint64 id, const QString& chave, int valor) {
    base_.Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                 {{"ACS_EQUIP_ID", id}, {"MM_PARAM", chave}, {"PR_INT", valor}});
  }

  access_fixture::AccessDatabase& base_;
  const Options& o_;
  static inline qint64 ultimoEquipamento_ = 1000;
};

Options LerOpcoes(const QStringList& args) {
  Options o;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    bool ok = false;
    if (a == "--async-writes") {
      o.escritaAssincrona = ok = true;
    } else if (a == "--duration" && i + 1 < args.size()) {
      o.duracaoS = args[++i].toInt(&ok);
    } else if (a == "--interval" && i + 1 < args.size()) {
      o.intervaloMs = args[++i].toInt(&ok);
    } else if (a == "--sizes" && i + 1 < args.size()) {
      o.tamanhos.clear();
      ok = true;
      for (const QString& s : args[++i].split(',')) {
        const int v = s.toInt(&ok);
        if (!ok || v < 1 || v > 500) break;
        o.tamanhos.push_back(v);
      }
    }
    if (!ok || o.duracaoS < 1 || o.intervaloMs < 10) {
      std::fputs(
          "usage: bench_henry [--duration SECONDS (30)] [--sizes 1,10,50,200] [--interval MS (500)] [--async-writes]\n",
          stderr);
      std::exit(2);
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Options o = LerOpcoes(app.arguments().mid(1));
  try {
    access_fixture::AccessDatabase base("bench_henry");
    // Test databases are made with forced writes off; a car park's database has them on, so each
    // commit waits for the disk. Without them Firebird flushes the whole file every few seconds,
    // which stalls every request of that moment.
    const QString modo = o.escritaAssincrona ? "async" : "sync";
    if (QProcess::execute("gfix", {"-user", "SYSDBA", "-password", TestDatabase::FirebirdPassword(), "-write", modo,
                                   "127.0.0.1:" + base.db.Path()}) != 0) {
      throw Exception("gfix -write " + modo + " failed");
    }
    base.SeedStandard();
    // The log blocks stay off the console; the rows are still written, as in the server.
    base.app->ConsoleProgram = false;

    const double pisoQt = InsertCommitFloorMs(base.db);
    const double pisoConector = PisoConector(base.Conn());

    std::printf("Henry 8X access decision, Firebird 3 on 127.0.0.1, forced writes %s\n",
                o.escritaAssincrona ? "off" : "on");
    std::printf(
        "%d s per size, one ticket read every %d ms per controller; half entry gates (model 1), half exit "
        "gates (model 2)\n",
        o.duracaoS, o.intervaloMs);
    std::printf("floor: one insert + commit round trip, median %.2f ms (QtSql), %.2f ms (connector)\n\n", pisoQt,
                pisoConector);
    bool correto = true;
    int rodada = 0;
    // The database work of one request, with every session through a proxy that counts the round
    // trips; then the sessions go straight to the server again for the load.
    std::printf("database work per request (%d requests one at a time, after a warm-up):\n", kPedidosContados);
    std::printf("%8s %11s %9s %13s %12s   %s\n", "request", "statements", "prepared", "transactions",
                "round trips", "driver time (us): start, prepare, execute and fetch, commit or rollback");
    {
      FaultProxy proxy;
      const QString direto = base.db.ConfigText();
      QString viaProxy = direto;
      viaProxy.replace("Port=3050", "Port=" + QString::number(proxy.Start("127.0.0.1", 3050)));
      base.Conn().LoadConfig(viaProxy);
      base.Conn().Connect();
      for (bool entrada : {true, false}) {
        bool confere = false;
        uint64_t idasVoltas = 0;
        const TSQLCounts c = Bancada(base, o).Contar(entrada, kPedidosContados, ++rodada, proxy, idasVoltas, confere);
        correto = correto && confere;
        auto porPedido = [](uint64_t v) { return static_cast<double>(v) / kPedidosContados; };
        std::printf("%8s %11.1f %9.1f %13.1f %12.1f   %.0f, %.0f, %.0f, %.0f%s\n", entrada ? "entry" : "exit",
                    porPedido(c.Executions), porPedido(c.Prepares), porPedido(c.Transactions), porPedido(idasVoltas),
                    porPedido(c.StartMicros), porPedido(c.PrepareMicros), porPedido(c.ExecuteMicros),
                    porPedido(c.EndMicros), confere ? "" : "  MISMATCH");
      }
      base.Conn().LoadConfig(direto);
      base.Conn().Connect();
    }
    std::printf("\n%11s %9s %7s %8s %8s %8s %10s %9s %11s %16s %16s\n", "controllers", "requests", "req/s", "p50 ms",
                "p99 ms", "max ms", "entry p50", "exit p50", "1st req max", "entries rec/sent", "exits rec/sent");

    std::vector<Meta> metas;
    for (int n : o.tamanhos) {
      const Resultado r = Bancada(base, o).Rodar(n, ++rodada);
      const bool confere = r.entradasGravadas == r.entradasEnviadas && r.saidasGravadas == r.saidasEnviadas &&
                           r.liberados == r.enviados && r.negados == 0;
      correto = correto && confere;
      const double p50 = Percentil(r.latencias, 0.5), p99 = Percentil(r.latencias, 0.99);
      const double max = r.latencias.empty() ? 0 : *std::max_element(r.latencias.begin(), r.latencias.end());
      std::printf("%11d %9d %7.1f %8.2f %8.2f %8.2f %10.2f %9.2f %11.2f %7d/%-8d %7d/%-8d%s\n", n, r.enviados,
                  static_cast<double>(r.latencias.size()) / r.segundos, p50, p99, max, Percentil(r.latEntrada, 0.5),
                  Percentil(r.latSaida, 0.5), r.primeira, r.entradasGravadas, r.entradasEnviadas, r.saidasGravadas,
                  r.saidasEnviadas, confere ? "" : "  MISMATCH");
      // Where a request's time goes under this load: the driver's time per request, by kind of call.
      const double pedidos = std::max(1, r.enviados - r.controladores);
      std::printf("%11s per request: %.1f transactions, %.1f statements, %.1f prepared; driver ms: start %.2f, "
                  "prepare %.2f, execute and fetch %.2f, commit or rollback %.2f\n",
                  "", r.trabalho.Transactions / pedidos, r.trabalho.Executions / pedidos, r.trabalho.Prepares / pedidos,
                  r.trabalho.StartMicros / pedidos / 1000, r.trabalho.PrepareMicros / pedidos / 1000,
                  r.trabalho.ExecuteMicros / pedidos / 1000, r.trabalho.EndMicros / pedidos / 1000);
      if (r.negados > 0 || r.liberados != r.enviados) {
        std::printf("%11s %d released, %d denied, %d unanswered\n", "", r.liberados, r.negados,
                    r.enviados - r.respondidos);
      }
      std::fflush(stdout);
      if (n == 1)
        metas.push_back({QStringLiteral("p50 with 1 controller <= 3 x floor (%1 ms)").arg(3 * pisoQt, 0, 'f', 2), p50,
                         p50 <= 3 * pisoQt});
      if (n == 50) metas.push_back({"p99 with 50 controllers <= 50 ms", p99, p99 <= 50});
      if (n == 50)
        metas.push_back(
            {"first request of each controller with 50 controllers < 1000 ms", r.primeira, r.primeira < 1000});
      if (n == 200) metas.push_back({"p99 with 200 controllers < 100 ms", p99, p99 < 100});
    }
    std::printf("\n");
    for (const Meta& m : metas) {
      std::printf("goal %s: %.2f ms, %s\n", m.texto.toUtf8().constData(), m.valor, m.cumprida ? "met" : "missed");
    }
    std::printf("movements recorded match requests sent: %s\n", correto ? "yes" : "NO");
    return correto ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_henry: %s\n", ExceptionMessage(e).toUtf8().constData());
    return 1;
  }
}
