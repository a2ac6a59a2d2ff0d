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
/// The service's system user (and group) when --user does not name another.
constexpr const char* kUsuarioPadrao = "zelvor";

/// The program body: parses the command line of `app` and runs the chosen action. Returns the exit
/// code: 0 done, 1 the action failed (reason on standard error), 2 a wrong command line.
///   -i, --install        completes conf/database.ini, creates the service's user, hands it its
///                        folders and writes the fenced unit (ExecStart = this program --run)
///   -u, --uninstall      completes conf/database.ini, removes the unit; user and files stay
///   -r, --run            runs the service in the foreground until SIGTERM or SIGINT
///   --unit-dir <dir>     unit folder (also ZELVOR_UNIT_DIR); with it systemctl is never called
///   --user <name>        with --install: the service's user and group (default "zelvor")
///   --allow-low-ports    with --install: the service may listen on ports below 1024
/// Environment for tests: ZELVOR_SUPERVISOR_INTERVAL_MS (time between supervisor passes, 24 h by
/// default), ZELVOR_TIME_SCALE (pace of every wait, see TClock), ZELVOR_SYSTEMD_UNIT_PATH (where
/// --install looks for the local Firebird server's unit).
int Executar(QCoreApplication& app);

}  // namespace ZVRServiceShell
