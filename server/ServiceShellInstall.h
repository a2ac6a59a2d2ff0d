#pragma once

#include <QString>
#include <QStringList>

#include "server/ServiceShell.h"

/// Installing and removing the ZelvorSRV service.
namespace ZVRServiceShell {

/// Where the unit goes and what the installation was told.
struct TOpcoesInstalacao {
  QString pastaUnidades = kPastaUnidadesPadrao;
  /// The unit folder was given by option or environment (tests, packaging): systemctl is not called.
  bool pastaSobreposta = false;
  /// The service's system user, and its group of the same name.
  QString usuario = kUsuarioPadrao;
  /// The service may listen on ports below 1024.
  bool portasBaixas = false;
};

/// What an installation or a removal did: lines for standard output, warnings for standard error.
struct TRelato {
  QStringList feito;
  QStringList avisos;
};

/// Installs the service: completes database.ini, creates the service's user and group when
/// missing, hands it conf/ and log/ (and the folder of a database file it opens itself), leaves
/// the rest of the application not writable for it, writes the unit and, in the default unit
/// folder, enables it. Needs root. Raises Exception with the reason when a step fails.
TRelato Instalar(const TOpcoesInstalacao& opcoes);

/// Removes the service's unit (disabled first in the default unit folder) after completing
/// database.ini; the user, the group and the application's files stay. Raises Exception with the
/// reason when there is no unit or it cannot be removed.
TRelato Desinstalar(const TOpcoesInstalacao& opcoes);

}  // namespace ZVRServiceShell
