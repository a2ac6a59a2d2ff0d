/*
 * Prepares the service's system account and its files for installation. GarantirConta creates the
 * group and user with the system tools when missing and returns their uid and gid, which the other
 * routines take. EntregarPasta hands a folder and everything below it to that account, working
 * from descriptors so that names swapped meanwhile are not followed. TirarEscrita takes ownership
 * and write access away from a path, and PrimeiroInalcancavel finds the first step on a program's
 * path that the account cannot traverse.
 */
#include "server/ServiceShellConta.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Exception.h"
#include "server/ServiceShell.h"
#include "server/ServiceShellFerramenta.h"

namespace ZVRServiceShell {
namespace {

// Handed-over folders get owner-only access; files keep the owner's bits and gain at least read
// and write for the owner.
constexpr mode_t kModoPasta = 0700;
constexpr mode_t kModoArquivoMinimo = 0600;

// Builds the error from errno without throwing it, so call it right after the failing call, before
// anything else can change errno.
Exception FalhaSistema(const QString& acao, const QString& caminho) {
  return Exception(acao + ' ' + caminho + ": " + QString::fromLocal8Bit(std::strerror(errno)));
}

/// A descriptor closed when it goes.
class TDescritor {
 public:
  explicit TDescritor(int fd) : fd_(fd) {}
  ~TDescritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Lets chmod reach the very entry held by the descriptor rather than resolving the name again.
QString NoProcesso(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

/// Hands the entry that `fd` (opened with O_PATH, not following a link) refers to over to the
/// service, and everything below it when it is a folder. Working from descriptors, never from
/// names, a link put in place meanwhile cannot send a change elsewhere.
void Entregar(int fd, const QString& caminho, const TConta& conta) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FalhaSistema("cannot read", caminho);
  // The empty name with AT_EMPTY_PATH acts on fd itself, so even a link changes owner; links then
  // get no mode change.
  if (::fchownat(fd, "", conta.uid, conta.gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    throw FalhaSistema("cannot hand over", caminho);
  }
  if (S_ISLNK(st.st_mode)) return;
  // Other kinds of entry, such as devices or fifos, keep their mode.
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    // Example: a file with mode 0755 becomes 0700 | 0600 = 0700 and one with 0400 becomes 0600;
    // group and other bits are always cleared.
    const mode_t modo = S_ISDIR(st.st_mode) ? kModoPasta : ((st.st_mode & 0700) | kModoArquivoMinimo);
    if (::chmod(NoProcesso(fd).toLocal8Bit().constData(), modo) != 0) throw FalhaSistema("cannot protect", caminho);
  }
  if (!S_ISDIR(st.st_mode)) return;

  // A new readable descriptor, since the O_PATH one cannot be listed; closedir closes it on
  // success, the branch below on failure.
  const int lista = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* pasta = lista < 0 ? nullptr : ::fdopendir(lista);
  if (pasta == nullptr) {
    const Exception falha = FalhaSistema("cannot list", caminho);
    if (lista >= 0) ::close(lista);
    throw falha;
  }
  // Names are gathered and the listing closed before descending, so only one listing is open at a
  // time, however deep the tree.
  std::vector<QByteArray> nomes;
  while (const dirent* e = ::readdir(pasta)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) nomes.emplace_back(e->d_name);
  }
  ::closedir(pasta);
  for (const QByteArray& nome : nomes) {
    const QString filho = caminho + '/' + QString::fromLocal8Bit(nome);
    // With O_NOFOLLOW a link is opened as itself, and the recursive call only changes its owner.
    TDescritor f(::openat(fd, nome.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (f.fd() < 0) throw FalhaSistema("cannot open", filho);
    Entregar(f.fd(), filho, conta);
  }
}

std::vector<gid_t> GruposDe(const TConta& conta) {
  // getgrouplist returns -1 when the buffer is short and sets n to the count needed; the loop
  // grows to it and retries, then trims to the real count.
  int n = 64;
  std::vector<gid_t> grupos(n);
  const QByteArray nome = conta.nome.toLocal8Bit();
  while (::getgrouplist(nome.constData(), conta.gid, grupos.data(), &n) < 0) grupos.resize(n);
  grupos.resize(n);
  return grupos;
}

// Checks as the kernel does: owner bits if the account owns it, else group bits if one of its
// groups matches, else the others' bits; a failing stat counts as not passable.
bool PodePassar(const QString& caminho, const TConta& conta, const std::vector<gid_t>& grupos) {
  struct stat st {};
  if (::stat(caminho.toLocal8Bit().constData(), &st) != 0) return false;
  if (st.st_uid == conta.uid) return st.st_mode & S_IXUSR;
  for (gid_t g : grupos) {
    if (g == st.st_gid) return st.st_mode & S_IXGRP;
  }
  return st.st_mode & S_IXOTH;
}

}  // namespace

bool NomeDeContaValido(const QString& nome) {
  // Example: "zelvor" and "_svc-1" match; "Zelvor", "1abc" and any name over 32 characters do not.
  static const QRegularExpression kNome(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}$"));
  return kNome.match(nome).hasMatch();
}

TConta GarantirConta(const QString& nome) {
  TConta conta;
  conta.nome = nome;
  const QByteArray n = nome.toLocal8Bit();
  // The group comes first because useradd is given --gid with the same name.
  if (::getgrnam(n.constData()) == nullptr) {
    RodarFerramenta("groupadd", {"--system", nome});
    conta.grupoCriado = true;
  }
  if (::getpwnam(n.constData()) == nullptr) {
    const QString semLogin = QFileInfo::exists("/usr/sbin/nologin") ? "/usr/sbin/nologin" : "/bin/false";
    RodarFerramenta("useradd", {"--system", "--gid", nome, "--home-dir", "/nonexistent", "--no-create-home", "--shell",
                                semLogin, "--comment", kDescricao, nome});
    conta.usuarioCriado = true;
  }
  const passwd* usuario = ::getpwnam(n.constData());
  const group* grupo = ::getgrnam(n.constData());
  // Read back after any creation, so uid and gid always come from the system's account database.
  if (usuario == nullptr || grupo == nullptr) throw Exception("the user or group " + nome + " cannot be found");
  // A uid 0 account is refused even when it already existed.
  if (usuario->pw_uid == 0) throw Exception("the service must not run as root: choose another user than " + nome);
  conta.uid = usuario->pw_uid;
  conta.gid = grupo->gr_gid;
  return conta;
}

void EntregarPasta(const QString& pasta, const TConta& conta) {
  if (QFileInfo(pasta).isSymLink()) {
    throw Exception(pasta + " is a symbolic link: the service's folders must be real folders");
  }
  // An existing entry (EEXIST) is kept; if it is not a folder, the O_DIRECTORY open below fails.
  if (::mkdir(pasta.toLocal8Bit().constData(), kModoPasta) != 0 && errno != EEXIST) {
    throw FalhaSistema("cannot create", pasta);
  }
  TDescritor fd(::open(pasta.toLocal8Bit().constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd() < 0) throw FalhaSistema("cannot open", pasta);
  Entregar(fd.fd(), pasta, conta);
}

// Gives root what the account owns, leaving the group as it is, and clears group and other write
// bits; returns whether anything changed. Example: a 0775 folder owned by the service becomes
// root's with 0755.
bool TirarEscrita(const QString& caminho, const TConta& conta) {
  const QByteArray c = caminho.toLocal8Bit();
  struct stat st {};
  if (::stat(c.constData(), &st) != 0) throw FalhaSistema("cannot read", caminho);
  bool mudou = false;
  if (st.st_uid == conta.uid) {
    if (::chown(c.constData(), 0, static_cast<gid_t>(-1)) != 0) throw FalhaSistema("cannot give to root", caminho);
    mudou = true;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    if (::chmod(c.constData(), st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) != 0) {
      throw FalhaSistema("cannot make read-only", caminho);
    }
    mudou = true;
  }
  return mudou;
}

// Checks "/", then each folder down the absolute path, then the program itself; returns the first
// that fails, or an empty string when all pass. Example: /opt/app/srv checks /, /opt, /opt/app and
// /opt/app/srv.
QString PrimeiroInalcancavel(const QString& programa, const TConta& conta) {
  const std::vector<gid_t> grupos = GruposDe(conta);
  const QString absoluto = QFileInfo(programa).absoluteFilePath();
  QString caminho;
  for (const QString& parte : absoluto.split('/', Qt::SkipEmptyParts)) {
    const QString pasta = caminho.isEmpty() ? "/" : caminho;
    if (!PodePassar(pasta, conta, grupos)) return pasta;
    caminho += '/' + parte;
  }
  return PodePassar(absoluto, conta, grupos) ? QString() : absoluto;
}

}  // namespace ZVRServiceShell
