// The installed service run the way its unit runs it: as the service's user, with only its own
// folders writable and the rest of the unit's fences (ComoServico), against the real database and
// a Henry 8X controller simulator. When strace is there, every system call the service makes is
// checked against the unit's system call filter, and every file it writes against its folders.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>

#include "server/ServiceShellUnit.h"
#include "server/equipment/henry/HenryMessages.h"
#include "tests/domain/AccessFixture.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/server/support/Servico.h"
#include "tests/server/support/Wait.h"
#include "tools/sim/henry/HenrySimulator.h"

namespace {

using namespace std::chrono_literals;
using Kind = HenrySimulator::Received::Kind;

constexpr qint64 kEquipamento = 1;
const QString kTicket = QStringLiteral("880000004321");

/// The calls that create, change or remove a file; an open only with a write flag, an access test
/// only for writing.
const QSet<QString> kChamadasQueEscrevem{"creat",     "mkdir",     "mkdirat",  "rename", "renameat", "renameat2",
                                         "unlink",    "unlinkat",  "rmdir",    "link",   "linkat",   "symlink",
                                         "symlinkat", "chmod",     "fchmodat", "chown",  "lchown",   "fchownat",
                                         "truncate",  "utimensat", "utime",    "utimes", "mknod",    "mknodat"};
const QRegularExpression kAbreParaEscrever(
    QStringLiteral(R"(^(open(at2?)?\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)|(access|faccessat2?)\(.*W_OK))"));

/// One system call line of strace.
struct Chamada {
  QString nome;
  QString linha;
};

/// The calls of the program `programa` in the files that strace -ff wrote with `prefixo`: one file
/// per thread; in the file of the first thread, only what follows the exec of `programa`.
std::vector<Chamada> LerRastro(const QString& prefixo, const QString& programa) {
  static const QRegularExpression kNome(QStringLiteral(R"(^([a-z0-9_]+)\()"));
  std::vector<Chamada> chamadas;
  const QFileInfo base(prefixo);
  for (const QFileInfo& arquivo : QDir(base.path()).entryInfoList({base.fileName() + ".*"}, QDir::Files)) {
    QStringList linhas = Ler(arquivo.filePath()).split('\n');
    for (qsizetype i = linhas.size() - 1; i >= 0; --i) {
      if (linhas[i].startsWith("execve(\"" + programa + "\"")) {
        linhas = linhas.mid(i + 1);
        break;
      }
    }
    for (const QString& linha : linhas) {
      const QRegularExpressionMatch m = kNome.match(linha);
      if (m.hasMatch()) chamadas.push_back({m.captured(1), linha});
    }
  }
  return chamadas;
}

/// The system calls that the unit's SystemCallFilter= lines let through, as systemd-analyze names
/// its groups.
QSet<QString> ChamadasPermitidas(const QString& analyze, const QString& unidade) {
  std::map<QString, QStringList> grupos;
  QString grupo;
  for (const QString& linha : Rodar(analyze, {"syscall-filter"}).saida.split('\n')) {
    if (linha.startsWith('@')) {
      grupo = linha.trimmed();
    } else if (!grupo.isEmpty() && !linha.trimmed().isEmpty() && !linha.trimmed().startsWith('#')) {
      grupos[grupo] << linha.trimmed();
    }
  }
  std::function<void(const QString&, QSet<QString>&)> expandir = [&](const QString& nome, QSet<QString>& em) {
    if (!nome.startsWith('@')) {
      em.insert(nome);
      return;
    }
    for (const QString& membro : grupos[nome]) expandir(membro, em);
  };
  QSet<QString> permitidas;
  for (const QString& linha : unidade.split('\n')) {
    if (!linha.startsWith("SystemCallFilter=")) continue;
    QString valor = linha.mid(int(strlen("SystemCallFilter=")));
    const bool negada = valor.startsWith('~');
    QSet<QString> chamadas;
    for (const QString& nome : valor.remove('~').split(' ', Qt::SkipEmptyParts)) expandir(nome, chamadas);
    if (negada) {
      permitidas.subtract(chamadas);
    } else {
      permitidas.unite(chamadas);
    }
  }
  return permitidas;
}

bool Dentro(const QString& caminho, const QStringList& pastas) {
  for (const QString& pasta : pastas) {
    if (caminho == pasta || caminho.startsWith(pasta + '/')) return true;
  }
  return false;
}

/// Every file the service wrote lies in the unit's writable folders, and no write was refused.
void ConferirEscritas(const std::vector<Chamada>& chamadas, const QString& unidade) {
  const QStringList gravaveis =
      ZVRServiceShell::ValorDaUnidade(unidade, "ReadWritePaths").split(' ', Qt::SkipEmptyParts);
  static const QRegularExpression kCaminho(QStringLiteral(R"("(/[^"]*)\")"));
  static const QRegularExpression kRecusada(QStringLiteral(R"(= -1 (EROFS|EACCES|EPERM) )"));
  for (const Chamada& c : chamadas) {
    if (!kChamadasQueEscrevem.contains(c.nome) && !kAbreParaEscrever.match(c.linha).hasMatch()) continue;
    // Refused by the read-only system: the service tried to write where its unit does not let it.
    EXPECT_FALSE(c.linha.contains(kRecusada)) << c.linha.toStdString();
    if (c.linha.contains("= -1 ")) continue;
    for (auto m = kCaminho.globalMatch(c.linha); m.hasNext();) {
      const QString caminho = m.next().captured(1);
      EXPECT_TRUE(Dentro(caminho, gravaveis) || caminho == "/dev/null") << c.linha.toStdString();
    }
  }
}

/// Every system call the service made passes the unit's system call filter.
void ConferirFiltroDeChamadas(const std::vector<Chamada>& chamadas, const QString& unidade) {
  const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
  if (analyze.isEmpty()) {
    std::printf("systemd-analyze not found: the service's system calls are not checked against its filter\n");
    return;
  }
  const QSet<QString> permitidas = ChamadasPermitidas(analyze, unidade);
  ASSERT_FALSE(permitidas.isEmpty());
  QSet<QString> recusadas;
  for (const Chamada& c : chamadas) {
    if (!permitidas.contains(c.nome)) recusadas.insert(c.nome);
  }
  EXPECT_TRUE(recusadas.isEmpty()) << recusadas.values().join(' ').toStdString();
}

class ServiceSandboxTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ComoRoot()) GTEST_SKIP() << "installing needs root";
    // A mount namespace of its own is what the unit's fences are made of.
    const Resultado prova = Rodar(QStandardPaths::findExecutable("unshare"), {"--mount", "true"});
    if (prova.codigo != 0) GTEST_SKIP() << "no mount namespace here: " << prova.erros.toStdString();

    db_ = std::make_unique<access_fixture::AccessDatabase>("servico_isolado");
    seed_ = db_->SeedStandard();
    const quint16 porta = sim_.Start(0);
    db_->Insert("ACS_EQUIPAMENTO", "GEN_ACS_EQUIPAMENTO_ID",
                {{"ID", kEquipamento},
                 {"DE_EQUIPAMENTO", "Cancela de entrada"},
                 {"FL_DEBUG", 0},
                 {"ACS_EQUIPMODELO_ID", 1},
                 {"GEN_SITUACAO_ID", 1}});
    db_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                {{"ACS_EQUIP_ID", kEquipamento}, {"MM_PARAM", "NU_IPEQUIPAMENTO"}, {"PR_CHAR_100", "127.0.0.1"}});
    for (const auto& [chave, valor] : std::vector<std::pair<QString, int>>{{"NU_PORTA", porta},
                                                                           {"TP_EXPEDIDORACESSO", 2},
                                                                           {"NU_LEITORAACESSO", 3},
                                                                           {"NU_LEITORACREDENCIADO", 4},
                                                                           {"NU_TEMPOVALIDADE", 10}}) {
      db_->Insert("ACS_EQUIP_PARAMS", "GEN_ACS_EQUIP_PARAMS_ID",
                  {{"ACS_EQUIP_ID", kEquipamento}, {"MM_PARAM", chave}, {"PR_INT", valor}});
    }
    db_->Insert("SEG_EMPRESA", "GEN_SEG_EMPRESA_ID", {{"ID", 1}, {"NM_EMPRESA", "Estacionamento"}});

    AbrirCaminho(folder_);
    srv_ = folder_.Instalar(kSrv);
    folder_.DatabaseIni(&db_->db);
    const Resultado r = Rodar(srv_, {"--install", "--user", conta_.Nome(), "--unit-dir", folder_.Root() + "/units"});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    unidade_ = folder_.Root() + "/units/" + ZVRServiceShell::kArquivoUnidade;
    // A key the service completes when it starts, as after an administrator's edit.
    QFile ini(folder_.Conf());
    ASSERT_TRUE(ini.open(QIODevice::ReadWrite));
    const QByteArray texto = ini.readAll().replace("WireCompression=False\n", "");
    ini.resize(0);
    ini.write(texto);
  }
  void TearDown() override { sim_.Stop(); }

  int Linhas(const QString& texto) const {
    return db_->db.Scalar("select count(*) from SYS_LOG where TX_LOG = '" + texto + "'").toInt();
  }

  /// Sends an access request at `leitora` and waits for the controller to be told to open.
  bool Liberado(const QString& numero, int leitora, const QString& indice) {
    sim_.SendRequest(indice, henry::kTipoAcesso, numero, QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss"),
                     leitora);
    return sim_.WaitForReceived([&](const auto& r) { return r.kind == Kind::Release && r.index == indice; }, 20s);
  }

  ContaDeTeste conta_;
  std::unique_ptr<access_fixture::AccessDatabase> db_;
  access_fixture::AccessSeed seed_;
  HenrySimulator sim_;
  ServerFolder folder_;
  QString srv_;
  QString unidade_;
};

TEST_F(ServiceSandboxTest, ServiceUnderItsUnit_ServesTheGate_WritesLogRows_WritesNothingOutsideItsFolders) {
  QString strace = QStandardPaths::findExecutable("strace");
  if (strace.isEmpty() || Rodar(strace, {"-o", "/dev/null", "true"}).codigo != 0) {
    std::printf("no strace that can trace here: the service's system calls and file writes are not checked\n");
    strace.clear();
  }
  QTemporaryDir rastros;
  const QString prefixo = rastros.filePath("servico");
  QStringList comando{kComoServico, unidade_, "--visible", folder_.Root(), "--", srv_, "--run"};
  if (!strace.isEmpty()) comando = QStringList{strace, "-ff", "-qq", "-o", prefixo} + comando;

  QProcess servico;
  if (!strace.isEmpty()) {
    // A sanitized build checks for leaks at exit by stopping its threads through ptrace, which
    // strace holds: the check is left out there (other builds ignore the variable).
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("ASAN_OPTIONS", ambiente.value("ASAN_OPTIONS") + ":detect_leaks=0");
    servico.setProcessEnvironment(ambiente);
  }
  servico.start(comando.takeFirst(), comando);
  ASSERT_TRUE(servico.waitForStarted());
  ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 60s))
      << servico.readAllStandardError().toStdString();

  // A ticket and a customer's card at the entry gate.
  EXPECT_TRUE(Liberado(kTicket, 3, "01"));
  EXPECT_TRUE(Liberado(seed_.cartaoNumero, 4, "02"));
  EXPECT_TRUE(Eventually([&] { return Linhas("Acesso liberado: " + kTicket) == 1; }));
  EXPECT_EQ(db_->db.Scalar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD = '" + kTicket + "'"), "1");

  // The service is the launcher's process (it execs), or strace's child.
  qint64 pid = servico.processId();
  if (!strace.isEmpty()) {
    pid =
        Ler(QStringLiteral("/proc/%1/task/%1/children").arg(pid)).split(' ', Qt::SkipEmptyParts).value(0).toLongLong();
  }
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(servico.waitForFinished(20000));
  const QString erros = QString::fromUtf8(servico.readAllStandardError());
  EXPECT_EQ(servico.exitCode(), 0) << erros.toStdString();
  EXPECT_EQ(Linhas("Iniciando serviço equipamento Cancela de entrada"), 1);
  EXPECT_EQ(Linhas("Encerrando serviço equipamento Cancela de entrada"), 1);
  // database.ini was completed at the start and stays the service user's own.
  EXPECT_TRUE(Ler(folder_.Conf()).contains("WireCompression=False\n"));
  struct stat ini {};
  ASSERT_EQ(::stat(folder_.Conf().toLocal8Bit().constData(), &ini), 0);
  EXPECT_EQ(ini.st_uid, ::getpwnam(conta_.Nome().toLocal8Bit().constData())->pw_uid);
  EXPECT_EQ(ini.st_mode & 0777, 0600u);

  if (strace.isEmpty()) return;
  const std::vector<Chamada> chamadas = LerRastro(prefixo, srv_);
  ASSERT_GT(chamadas.size(), 100u);
  ConferirEscritas(chamadas, Ler(unidade_));
  ConferirFiltroDeChamadas(chamadas, Ler(unidade_));
}

}  // namespace
