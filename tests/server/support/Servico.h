#pragma once

// What the service tests share: running ZelvorSRV and system tools as separate processes, a system
// account of the test's own, and an application folder the service's user can reach.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>

#include "server/ServiceShellFerramenta.h"
#include "tests/server/support/ServerFolder.h"

inline const QString kSrv = QStringLiteral(ZELVOR_SRV_BIN);
inline const QString kSrvTeste = QStringLiteral(ZELVOR_SRV_TEST_BIN);
inline const QString kComoServico = QStringLiteral(ZELVOR_COMO_SERVICO_BIN);

struct Resultado {
  int codigo = -1;
  QString saida;
  QString erros;
};

inline Resultado Rodar(const QString& programa, const QStringList& args, const QProcessEnvironment& env = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.start(programa, args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

inline QString Ler(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

/// The environment of the tests' ZelvorSRV runs, with `nome` set to `valor`.
inline QProcessEnvironment AmbienteCom(const QString& nome, const QString& valor) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(nome, valor);
  return env;
}

/// A system user name of one test: --install creates the user and its group, and both go when the
/// test ends. The process ID keeps tests that run at the same time apart.
class ContaDeTeste {
 public:
  ContaDeTeste() : nome_(QStringLiteral("zvrt%1_%2").arg(::getpid()).arg(proxima_++)) {}
  ~ContaDeTeste() {
    for (const char* ferramenta : {"userdel", "groupdel"}) {
      try {
        ZVRServiceShell::RodarFerramenta(ferramenta, {nome_});
      } catch (...) {
        // Not created by this test.
      }
    }
  }
  ContaDeTeste(const ContaDeTeste&) = delete;
  ContaDeTeste& operator=(const ContaDeTeste&) = delete;
  const QString& Nome() const { return nome_; }

 private:
  static inline std::atomic<int> proxima_{0};
  QString nome_;
};

/// Lets every user pass the temporary folders on the way to the application folder, as the
/// folders of an installed program allow (a temporary folder is private to its owner).
inline void AbrirCaminho(const ServerFolder& folder) {
  const QString temp = QDir::tempPath() + '/';
  for (QString pasta = folder.Root(); pasta.startsWith(temp); pasta = QFileInfo(pasta).path()) {
    QFile::setPermissions(
        pasta, QFile::permissions(pasta) | QFile::ExeOther | QFile::ReadOther | QFile::ExeGroup | QFile::ReadGroup);
  }
}

/// The test runs as root, which --install needs.
inline bool ComoRoot() { return ::geteuid() == 0; }
