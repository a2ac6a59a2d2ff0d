#pragma once

#include <QString>
#include <QStringList>

#include "server/ServiceShell.h"

/// The systemd unit of the ZelvorSRV service: its text, and what it needs to know of the machine.
namespace ZVRServiceShell {

/// What the unit says beyond the fences every installation gets.
struct TDefinicaoUnidade {
  /// The program; ExecStart runs it with --run.
  QString programa;
  /// User= and Group= (a group of the same name).
  QString usuario;
  /// The only folders the service may write (ReadWritePaths=), in this order.
  QStringList pastasGravaveis;
  /// A database file the service opens itself (SQLite3); empty when a database server opens it.
  QString arquivoBancoLocal;
  /// The unit of the local database server the service connects to (Wants= and After=); empty when
  /// the database is elsewhere or no such unit is installed.
  QString unidadeBanco;
  /// The service may listen on ports below 1024 (a Henry command port set that low).
  bool portasBaixas = false;
  /// The program lies below /home, /root or /run/user, which the service may then read.
  bool programaEmHome = false;
};

/// The text of the unit file.
QString TextoUnidade(const TDefinicaoUnidade& definicao);

/// `caminho` as one word of a path list setting: quoted when it contains a blank, a quote or a
/// backslash, systemd's specifier character doubled.
QString PalavraCaminho(const QString& caminho);
/// `programa` as one ExecStart word: as a path, with systemd's variable character doubled too.
QString PalavraExecStart(const QString& programa);

/// The value of the last `chave=` line of a unit text ("" when there is none).
QString ValorDaUnidade(const QString& texto, const QString& chave);

/// systemd's folders of system units, where an installed database server's unit lies:
/// ZELVOR_SYSTEMD_UNIT_PATH (folders separated by ":") when set, systemd's defaults otherwise.
QStringList PastasDeUnidadesDoSistema();
/// The local Firebird server's unit found first in `pastas` (Debian's, then upstream's names);
/// empty when none is installed.
QString UnidadeFirebirdInstalada(const QStringList& pastas);

}  // namespace ZVRServiceShell
