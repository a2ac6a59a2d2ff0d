// ComoServico: runs a program the way systemd runs the service of a unit file that ZelvorSRV
// --install wrote, for the tests, where systemd is not the init process. Run as root:
//
//   ComoServico <unit file> [--visible <folder>] -- <program> [args...]
//
// From the unit's [Service] section it reproduces, in a mount namespace of its own:
//   ProtectSystem=strict + ReadWritePaths=   every mount read-only, the listed folders writable
//   PrivateTmp=yes                           empty /tmp and /var/tmp
//   ProtectHome=yes | read-only              /home, /root and /run/user hidden (or left read-only)
//   PrivateDevices=yes                       a /dev with null, zero, full, random, urandom, tty, pts, shm
//   ProtectProc=invisible, ProcSubset=pid    a /proc with only this program's processes
//   User=, Group=, UMask=                    the user with its groups, the file mode mask
//   NoNewPrivileges=, CapabilityBoundingSet= (empty) no privileges regained, every capability gone
//   RestrictAddressFamilies=                 socket() of another family fails with EAFNOSUPPORT
//   MemoryDenyWriteExecute=yes               writable and executable memory refused with EPERM
//   SystemCallArchitectures=native           calls of another architecture end the process
// The other fences (the system call filter, the kernel protections) are not reproduced; the test
// that uses this program checks the system calls apart.
//
// --visible keeps a folder below /tmp visible in the private /tmp: a test lays its application
// folder out in a temporary folder, which a real installation never does. Exit code 127 when the
// sandbox cannot be built, the program's own otherwise.

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArquitetura = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArquitetura = AUDIT_ARCH_AARCH64;
#else
#error "ComoServico: unknown architecture"
#endif

[[noreturn]] void Falhar(const std::string& o_que) {
  std::fprintf(stderr, "ComoServico: %s: %s\n", o_que.c_str(), std::strerror(errno));
  std::exit(127);
}

[[noreturn]] void Recusar(const std::string& o_que) {
  std::fprintf(stderr, "ComoServico: %s\n", o_que.c_str());
  std::exit(127);
}

void Montar(const char* origem, const std::string& alvo, const char* tipo, unsigned long opcoes,
            const char* dados = nullptr) {
  if (::mount(origem, alvo.c_str(), tipo, opcoes, dados) != 0) Falhar("mount " + alvo);
}

bool Existe(const std::string& caminho) {
  struct stat st {};
  return ::lstat(caminho.c_str(), &st) == 0;
}

bool Dentro(const std::string& caminho, const std::string& pasta) {
  return caminho == pasta || caminho.rfind(pasta + "/", 0) == 0;
}

/// The words of a unit setting: blanks separate them, double quotes group them, a backslash takes
/// the next character as it is, "%%" is one "%".
std::vector<std::string> Palavras(const std::string& valor) {
  std::vector<std::string> palavras;
  std::string atual;
  bool aspas = false, tem = false;
  for (size_t i = 0; i < valor.size(); ++i) {
    const char c = valor[i];
    if (c == '\\' && i + 1 < valor.size()) {
      atual += valor[++i];
      tem = true;
    } else if (c == '"') {
      aspas = !aspas;
      tem = true;
    } else if (c == '%' && i + 1 < valor.size() && valor[i + 1] == '%') {
      atual += valor[++i];
      tem = true;
    } else if ((c == ' ' || c == '\t') && !aspas) {
      if (tem) palavras.push_back(atual);
      atual.clear();
      tem = false;
    } else {
      atual += c;
      tem = true;
    }
  }
  if (tem) palavras.push_back(atual);
  return palavras;
}

/// The [Service] settings of the unit; a setting given twice keeps both values, in order.
std::map<std::string, std::vector<std::string>> LerServico(const std::string& arquivo) {
  std::ifstream in(arquivo);
  if (!in) Falhar("cannot read " + arquivo);
  std::map<std::string, std::vector<std::string>> servico;
  std::string linha, secao;
  while (std::getline(in, linha)) {
    if (linha.empty() || linha[0] == '#' || linha[0] == ';') continue;
    if (linha[0] == '[') {
      secao = linha;
      continue;
    }
    const size_t igual = linha.find('=');
    if (secao == "[Service]" && igual != std::string::npos) {
      servico[linha.substr(0, igual)].push_back(linha.substr(igual + 1));
    }
  }
  return servico;
}

/// The mount points of this namespace, unescaped.
std::vector<std::string> PontosDeMontagem() {
  std::ifstream in("/proc/self/mountinfo");
  std::vector<std::string> pontos;
  std::string linha;
  while (std::getline(in, linha)) {
    std::istringstream campos(linha);
    std::string id, pai, dispositivo, raiz, ponto;
    campos >> id >> pai >> dispositivo >> raiz >> ponto;
    std::string limpo;
    for (size_t i = 0; i < ponto.size(); ++i) {
      if (ponto[i] == '\\' && i + 3 < ponto.size()) {
        limpo += static_cast<char>(std::stoi(ponto.substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        limpo += ponto[i];
      }
    }
    pontos.push_back(limpo);
  }
  return pontos;
}

void SomenteLeitura(const std::vector<std::string>& gravaveis) {
  for (const std::string& ponto : PontosDeMontagem()) {
    if (Dentro(ponto, "/proc") || Dentro(ponto, "/dev")) continue;
    // Mounts of another filesystem below this one may refuse; what matters is checked by the test.
    ::mount(nullptr, ponto.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  }
  Montar("/proc/sys", "/proc/sys", nullptr, MS_BIND | MS_REC);
  Montar(nullptr, "/proc/sys", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY);
  for (const std::string& pasta : gravaveis) {
    Montar(pasta.c_str(), pasta, nullptr, MS_BIND | MS_REC);
    Montar(nullptr, pasta, nullptr, MS_REMOUNT | MS_BIND);
  }
}

void TmpPrivado(const std::string& visivel) {
  const int fd = visivel.empty() ? -1 : ::open(visivel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (!visivel.empty() && fd < 0) Falhar("cannot open " + visivel);
  for (const char* tmp : {"/tmp", "/var/tmp"}) Montar("tmpfs", tmp, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
  if (fd < 0) return;
  for (size_t barra = visivel.find('/', 1); barra != std::string::npos; barra = visivel.find('/', barra + 1)) {
    ::mkdir(visivel.substr(0, barra).c_str(), 0755);
  }
  ::mkdir(visivel.c_str(), 0755);
  Montar(("/proc/self/fd/" + std::to_string(fd)).c_str(), visivel, nullptr, MS_BIND | MS_REC);
  ::close(fd);
}

void HomesEscondidas() {
  for (const char* pasta : {"/home", "/root", "/run/user"}) {
    if (Existe(pasta)) Montar("tmpfs", pasta, "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=000");
  }
}

void DispositivosPrivados() {
  const std::string novo = "/tmp/.dev-privado";
  ::mkdir(novo.c_str(), 0755);
  Montar("tmpfs", novo, "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=755");
  for (const char* no : {"null", "zero", "full", "random", "urandom", "tty"}) {
    const std::string alvo = novo + "/" + no;
    const int fd = ::open(alvo.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) Falhar("cannot create " + alvo);
    ::close(fd);
    Montar((std::string("/dev/") + no).c_str(), alvo, nullptr, MS_BIND);
  }
  ::mkdir((novo + "/pts").c_str(), 0755);
  Montar("/dev/pts", novo + "/pts", nullptr, MS_BIND | MS_REC);
  ::mkdir((novo + "/shm").c_str(), 01777);
  Montar("tmpfs", novo + "/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
  if (::symlink("pts/ptmx", (novo + "/ptmx").c_str()) != 0 || ::symlink("/proc/self/fd", (novo + "/fd").c_str()) != 0) {
    Falhar("cannot link in " + novo);
  }
  Montar(novo.c_str(), "/dev", nullptr, MS_MOVE);
  ::rmdir(novo.c_str());
}

/// The seccomp filter of RestrictAddressFamilies=, MemoryDenyWriteExecute= and
/// SystemCallArchitectures=native.
std::vector<sock_filter> Filtro(const std::vector<int>& familias, bool semEscritaExecucao) {
  std::vector<sock_filter> f;
  const auto carregar = [&f](size_t deslocamento) {
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(deslocamento)));
  };
  const auto retornar = [&f](unsigned valor) { f.push_back(BPF_STMT(BPF_RET | BPF_K, valor)); };
  const auto argumento = [](int i) { return offsetof(seccomp_data, args) + i * sizeof(__u64); };
  // A block for one call: when the number differs, jump over the block.
  const auto bloco = [&](long numero, const std::vector<sock_filter>& corpo) {
    carregar(offsetof(seccomp_data, nr));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(numero), 0,
                         static_cast<unsigned char>(corpo.size())));
    f.insert(f.end(), corpo.begin(), corpo.end());
  };
  const sock_filter permitir = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  const auto recusar = [](int erro) { return sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | erro); };

  carregar(offsetof(seccomp_data, arch));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArquitetura, 1, 0));
  retornar(SECCOMP_RET_KILL_PROCESS);
  if (!familias.empty()) {
    std::vector<sock_filter> corpo{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(argumento(0)))};
    for (size_t i = 0; i < familias.size(); ++i) {
      // To the "allow" at the end of the block.
      corpo.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(familias[i]),
                               static_cast<unsigned char>(familias.size() - i), 0));
    }
    corpo.push_back(recusar(EAFNOSUPPORT));
    corpo.push_back(permitir);
    bloco(SYS_socket, corpo);
  }
  if (semEscritaExecucao) {
    const auto protecao = [&](unsigned bits, bool todos) {
      std::vector<sock_filter> corpo{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(argumento(2)))};
      if (todos) {
        corpo.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, bits));
        corpo.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, bits, 0, 1));
      } else {
        corpo.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1));
      }
      corpo.push_back(recusar(EPERM));
      corpo.push_back(permitir);
      return corpo;
    };
    bloco(SYS_mmap, protecao(PROT_WRITE | PROT_EXEC, true));
    bloco(SYS_mprotect, protecao(PROT_EXEC, false));
    bloco(SYS_pkey_mprotect, protecao(PROT_EXEC, false));
    bloco(SYS_shmat, protecao(SHM_EXEC, false));
  }
  retornar(SECCOMP_RET_ALLOW);
  return f;
}

int Familia(const std::string& nome) {
  static const std::map<std::string, int> kFamilias{{"AF_UNIX", AF_UNIX},
                                                    {"AF_INET", AF_INET},
                                                    {"AF_INET6", AF_INET6},
                                                    {"AF_NETLINK", AF_NETLINK},
                                                    {"AF_PACKET", AF_PACKET}};
  const auto it = kFamilias.find(nome);
  if (it == kFamilias.end()) Recusar("address family not reproduced: " + nome);
  return it->second;
}

std::string Ultimo(const std::map<std::string, std::vector<std::string>>& servico, const std::string& chave) {
  const auto it = servico.find(chave);
  return it == servico.end() || it->second.empty() ? std::string() : it->second.back();
}

}  // namespace

int main(int argc, char** argv) {
  std::string unidade, visivel;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--visible") == 0 && i + 1 < argc) {
      visivel = argv[++i];
    } else {
      unidade = argv[i];
    }
  }
  if (unidade.empty() || i + 1 >= argc) {
    std::fputs("usage: ComoServico <unit file> [--visible <folder>] -- <program> [args...]\n", stderr);
    return 127;
  }
  char** comando = argv + i + 1;
  if (::geteuid() != 0) Recusar("must run as root");

  const auto servico = LerServico(unidade);
  const std::string usuario = Ultimo(servico, "User"), grupo = Ultimo(servico, "Group");
  const passwd* pw = ::getpwnam(usuario.c_str());
  const group* gr = ::getgrnam(grupo.c_str());
  if (pw == nullptr || gr == nullptr) Recusar("no such user or group: " + usuario + ":" + grupo);
  const uid_t uid = pw->pw_uid;
  const gid_t gid = gr->gr_gid;
  const std::string home = pw->pw_dir;
  if (!Ultimo(servico, "AmbientCapabilities").empty() || !Ultimo(servico, "CapabilityBoundingSet").empty()) {
    Recusar("capabilities are not reproduced");
  }
  std::vector<std::string> gravaveis;
  for (const std::string& valor :
       servico.count("ReadWritePaths") ? servico.at("ReadWritePaths") : std::vector<std::string>{}) {
    for (const std::string& pasta : Palavras(valor)) gravaveis.push_back(pasta);
  }
  std::vector<int> familias;
  for (const std::string& nome : Palavras(Ultimo(servico, "RestrictAddressFamilies")))
    familias.push_back(Familia(nome));

  if (::unshare(CLONE_NEWNS) != 0) Falhar("unshare");
  Montar(nullptr, "/", nullptr, MS_REC | MS_PRIVATE);
  if (Ultimo(servico, "ProtectSystem") == "strict") SomenteLeitura(gravaveis);
  if (Ultimo(servico, "PrivateTmp") == "yes") TmpPrivado(visivel);
  if (Ultimo(servico, "ProtectHome") == "yes") HomesEscondidas();
  if (Ultimo(servico, "PrivateDevices") == "yes") DispositivosPrivados();
  if (Ultimo(servico, "ProtectProc") == "invisible" || Ultimo(servico, "ProcSubset") == "pid") {
    std::string opcoes = "hidepid=" + std::string(Ultimo(servico, "ProtectProc") == "invisible" ? "invisible" : "0");
    if (Ultimo(servico, "ProcSubset") == "pid") opcoes += ",subset=pid";
    Montar("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, opcoes.c_str());
  }

  for (int cap = 0; cap <= CAP_LAST_CAP; ++cap) {
    if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EINVAL) Falhar("drop capability");
  }
  if (::initgroups(usuario.c_str(), gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
    Falhar("become " + usuario);
  }
  const std::string mascara = Ultimo(servico, "UMask");
  if (!mascara.empty()) ::umask(static_cast<mode_t>(std::stoul(mascara, nullptr, 8)));
  if (::chdir("/") != 0) Falhar("chdir /");
  ::setenv("USER", usuario.c_str(), 1);
  ::setenv("LOGNAME", usuario.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);

  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Falhar("no new privileges");
  std::vector<sock_filter> filtro = Filtro(familias, Ultimo(servico, "MemoryDenyWriteExecute") == "yes");
  sock_fprog programa{static_cast<unsigned short>(filtro.size()), filtro.data()};
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa, 0, 0) != 0) Falhar("seccomp");
  ::execv(comando[0], comando);
  Falhar(std::string("exec ") + comando[0]);
}
