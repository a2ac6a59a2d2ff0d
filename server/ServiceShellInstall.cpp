#include "server/ServiceShellInstall.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <memory>
#include <optional>

#include "platform/Exception.h"
#include "server/ServiceShellConta.h"
#include "server/ServiceShellFerramenta.h"
#include "server/ServiceShellUnit.h"
#include "server/ZVRServerZelvor.h"

namespace ZVRServiceShell {
namespace {

constexpr QFileDevice::Permissions kPermissoesUnidade =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

/// Creates the service as the service manager does for installing or removing it: the application
/// object is built, which completes database.ini with its defaults; nothing connects.
std::unique_ptr<TZVRServerZelvor> CriarServico() {
  auto modulo = std::make_unique<TZVRServerZelvor>();
  try {
    modulo->DataModuleCreate();
  } catch (const std::exception& e) {
    throw Exception("cannot create the service: " + ExceptionMessage(e));
  }
  return modulo;
}

QString ArquivoUnidade(const TOpcoesInstalacao& opcoes) { return QDir(opcoes.pastaUnidades).filePath(kArquivoUnidade); }

/// The value of a connector line "nome=value".
QString Valor(const QStringList& linhas, const QString& nome) {
  for (const QString& linha : linhas) {
    if (linha.startsWith(nome + '=')) return linha.mid(nome.size() + 1);
  }
  return QString();
}

bool Dentro(const QString& caminho, const QString& pasta) {
  return caminho == pasta || caminho.startsWith(pasta.endsWith('/') ? pasta : pasta + '/');
}

/// A path goes into the unit's text, where a line break or another control character would end or
/// change the setting.
void ExigirEscrevivel(const QString& caminho) {
  for (QChar c : caminho) {
    if (c.category() == QChar::Other_Control) throw Exception("the path " + caminho + " cannot go in a unit file");
  }
}

/// The folders of one installation.
struct TPastas {
  QString programa, app, bin, conf, log, lib;
};

TPastas PastasDe(TZVRApp& app) {
  TPastas p;
  p.programa = QCoreApplication::applicationFilePath();
  p.bin = QFileInfo(p.programa).absolutePath();
  p.app = app.GetAppPath();
  p.conf = app.GetConfPath();
  p.log = app.GetLogPath();
  // Created now, as root and read-only for the service, so that the service never has to.
  p.lib = app.GetLibPath();
  for (const QString& caminho : {p.programa, p.app}) ExigirEscrevivel(caminho);
  return p;
}

/// The local Firebird server's unit when the database is on its server on this machine.
QString UnidadeDoBanco(const TZVRApp& app) {
  const QString host = Valor(app.ParametrosConexao, "HostName");
  if (Valor(app.ParametrosConexao, "Driver") != "FB" || !(host == "localhost" || QHostAddress(host).isLoopback())) {
    return QString();
  }
  return UnidadeFirebirdInstalada(PastasDeUnidadesDoSistema());
}

/// A database file the service opens itself (SQLite3), whose folder it must write.
struct TBancoLocal {
  QString arquivo;
  QString pasta;
  /// The folder lies in the application folder and is handed over to the service; one elsewhere
  /// is the administrator's.
  bool entregar = false;
};

/// The database file the service opens itself, if any. Raises Exception when its folder would make
/// the program writable for the service, or when a folder elsewhere does not exist.
std::optional<TBancoLocal> BancoLocal(const TZVRApp& app, const TPastas& pastas) {
  if (Valor(app.ParametrosConexao, "Driver") != "SQLite3") return std::nullopt;
  TBancoLocal banco;
  banco.arquivo = QFileInfo(Valor(app.ParametrosConexao, "DatabaseName")).absoluteFilePath();
  ExigirEscrevivel(banco.arquivo);
  banco.pasta = QFileInfo(banco.arquivo).absolutePath();
  banco.entregar = Dentro(banco.pasta, pastas.app);
  if (banco.entregar &&
      (banco.pasta == pastas.app || Dentro(banco.pasta, pastas.bin) || Dentro(banco.pasta, pastas.lib))) {
    throw Exception("the database file " + banco.arquivo + " lies in " + banco.pasta +
                    ", which the service must not write: put it in " + pastas.app + "/data");
  }
  if (!banco.entregar && !QFileInfo(banco.pasta).isDir()) {
    throw Exception("the folder " + banco.pasta + " of the database file does not exist");
  }
  return banco;
}

/// Hands conf/, log/ and the folder of a database file in the application folder over to the
/// service; the folders the unit lets it write.
QStringList EntregarPastas(const TPastas& pastas, const std::optional<TBancoLocal>& banco, const TConta& conta,
                           TRelato& relato) {
  QStringList gravaveis;
  for (const QString& pasta : {pastas.conf, pastas.log}) {
    EntregarPasta(pasta, conta);
    gravaveis << pasta;
  }
  if (!banco) return gravaveis;
  if (banco->entregar) {
    QDir().mkpath(banco->pasta);
    EntregarPasta(banco->pasta, conta);
  } else {
    relato.avisos << "note: " + banco->pasta + " holds the database file and lies outside the application folder: " +
                         "the unit lets the service write it, but its owner and permissions were left as they are";
  }
  if (!Dentro(banco->pasta, pastas.conf) && !Dentro(banco->pasta, pastas.log)) gravaveis << banco->pasta;
  return gravaveis;
}

/// Writes the unit and, in the default unit folder, has systemd load and enable it.
void GravarUnidade(const TOpcoesInstalacao& opcoes, const QString& texto, TRelato& relato) {
  if (opcoes.pastaSobreposta && !QDir().mkpath(opcoes.pastaUnidades)) {
    throw Exception("cannot create the unit folder " + opcoes.pastaUnidades);
  }
  const QString arquivo = ArquivoUnidade(opcoes);
  QSaveFile file(arquivo);
  if (!file.open(QIODevice::WriteOnly) || file.write(texto.toUtf8()) < 0 || !file.commit() ||
      !QFile::setPermissions(arquivo, kPermissoesUnidade)) {
    throw Exception("cannot write " + arquivo + ": " + file.errorString());
  }
  if (opcoes.pastaSobreposta) return;
  if (AcharFerramenta("systemctl").isEmpty()) {
    relato.avisos << "warning: systemctl not found; run 'systemctl enable " + QString(kArquivoUnidade) +
                         "' where systemd runs";
    return;
  }
  RodarFerramenta("systemctl", {"daemon-reload"});
  RodarFerramenta("systemctl", {"enable", kArquivoUnidade});
}

}  // namespace

TRelato Instalar(const TOpcoesInstalacao& opcoes) {
  if (::geteuid() != 0) {
    throw Exception("installing the service needs root: it creates the service's user and hands it its folders");
  }
  const auto modulo = CriarServico();
  TZVRApp& app = *modulo->AppObject();
  const TPastas pastas = PastasDe(app);
  const std::optional<TBancoLocal> banco = BancoLocal(app, pastas);
  TRelato relato;

  const TConta conta = GarantirConta(opcoes.usuario);
  const QString inalcancavel = PrimeiroInalcancavel(pastas.programa, conta);
  if (!inalcancavel.isEmpty()) {
    throw Exception("the user " + conta.nome + " cannot reach " + inalcancavel + " on the way to " + pastas.programa +
                    ": let others pass it (chmod o+x) or install the program elsewhere");
  }
  QStringList tornadosSomenteLeitura;
  for (const QString& caminho : {pastas.app, pastas.bin, pastas.lib, pastas.programa}) {
    if (TirarEscrita(caminho, conta)) tornadosSomenteLeitura << caminho;
  }

  TDefinicaoUnidade unidade;
  unidade.programa = pastas.programa;
  unidade.usuario = conta.nome;
  unidade.pastasGravaveis = EntregarPastas(pastas, banco, conta, relato);
  if (banco) unidade.arquivoBancoLocal = banco->arquivo;
  unidade.unidadeBanco = UnidadeDoBanco(app);
  unidade.portasBaixas = opcoes.portasBaixas;
  unidade.programaEmHome =
      Dentro(pastas.programa, "/home") || Dentro(pastas.programa, "/root") || Dentro(pastas.programa, "/run/user");
  if (Dentro(pastas.programa, "/tmp") || Dentro(pastas.programa, "/var/tmp")) {
    relato.avisos << "warning: " + pastas.programa + " lies in a temporary folder, which the service sees as its " +
                         "own empty one: it cannot start from there";
  }
  GravarUnidade(opcoes, TextoUnidade(unidade), relato);

  const auto criado = [](bool agora) {
    return agora ? QStringLiteral(" (created now)") : QStringLiteral(" (already there)");
  };
  relato.feito << QStringLiteral("Service %1 installed: %2").arg(kNomeServico, ArquivoUnidade(opcoes));
  relato.feito << "  runs as the system user " + conta.nome + criado(conta.usuarioCriado) + ", group " + conta.nome +
                      criado(conta.grupoCriado);
  relato.feito << "  writable for it and private to it: " + unidade.pastasGravaveis.join(", ") +
                      " (database.ini and CONFIG.INI readable by " + conta.nome + " only)";
  for (const QString& caminho : tornadosSomenteLeitura) relato.feito << "  made not writable for it: " + caminho;
  return relato;
}

TRelato Desinstalar(const TOpcoesInstalacao& opcoes) {
  CriarServico();
  const QString arquivo = ArquivoUnidade(opcoes);
  QFile file(arquivo);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception(QStringLiteral("service %1 is not installed (%2 not found)").arg(kNomeServico, arquivo));
  }
  const QString usuario = ValorDaUnidade(QString::fromUtf8(file.readAll()), "User");
  file.close();

  TRelato relato;
  const bool usaSystemctl = !opcoes.pastaSobreposta && !AcharFerramenta("systemctl").isEmpty();
  try {
    // A unit that was never enabled makes disable fail; removing it is what matters.
    if (usaSystemctl) RodarFerramenta("systemctl", {"disable", kArquivoUnidade});
  } catch (const Exception& e) {
    relato.avisos << "warning: " + e.Message();
  }
  if (!QFile::remove(arquivo)) throw Exception("cannot remove " + arquivo);
  try {
    if (usaSystemctl) RodarFerramenta("systemctl", {"daemon-reload"});
  } catch (const Exception& e) {
    relato.avisos << "warning: " + e.Message();
  }
  relato.feito << QStringLiteral("Service %1 uninstalled: %2").arg(kNomeServico, arquivo);
  const QString conta = usuario.isEmpty() ? QStringLiteral("the service's user") : "the system user " + usuario;
  relato.feito << "  left in place: " + conta + " and its group, and the application's folders and files" +
                      (usuario.isEmpty() ? QString()
                                         : "; remove them by hand when no longer needed (userdel " + usuario +
                                               ", groupdel " + usuario + ")");
  return relato;
}

}  // namespace ZVRServiceShell
