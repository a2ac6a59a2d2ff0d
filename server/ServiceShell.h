#pragma once

#include <QString>

class QCoreApplication;

/// The ZelvorSRV program as a systemd service: install, uninstall and the service run itself.
namespace ZVRServiceShell {

/// Service name, unit file name and the description systemd shows.
constexpr const char* kNomeServico = "ZVRServerZelvor";
constexpr const char* kArquivoUnidade = "ZVRServerZelvor.service";
constexpr const char* kDescricao = "NV31 Daruroride - Servidor Zelvor";
/// Where units go when neither --unit-dir nor ZELVOR_UNIT_DIR says otherwise.
constexpr const char* kPastaUnidadesPadrao = "/etc/systemd/system";

/// The text of the unit file that runs `programa --run`, started automatically at boot.
QString TextoUnidade(const QString& programa);
/// `programa` as one ExecStart word: quoted when it contains a blank, systemd's specials escaped.
QString PalavraExecStart(const QString& programa);

/// The program body: parses the command line of `app` and runs the chosen action. Returns the exit
/// code: 0 done, 1 the action failed (reason on standard error), 2 a wrong command line.
///   -i, --install     completes conf/database.ini, writes the unit (ExecStart = this program --run)
///   -u, --uninstall   completes conf/database.ini, removes the unit
///   -r, --run         runs the service in the foreground until SIGTERM or SIGINT
///   --unit-dir <dir>  unit folder (also ZELVOR_UNIT_DIR); with it systemctl is never called
/// Environment for tests: ZELVOR_SUPERVISOR_INTERVAL_MS (time between supervisor passes, 24 h by
/// default), ZELVOR_TIME_SCALE (pace of every wait, see TClock).
int Executar(QCoreApplication& app);

}  // namespace ZVRServiceShell
