#pragma once

#include <QString>
#include <memory>

class TApp;
class TZVR_Main;

/// What the kiosk's start-up made: the application object (also the global App()) and the main form,
/// which is missing when the terminal's user could not log in.
struct TInicioQuiosque {
  std::unique_ptr<TApp> App;
  std::unique_ptr<TZVR_Main> Main;
};

/// The start-up after the splash: the application object created and connected (failures raise),
/// the terminal's user (VEVAZAV USUARIO and SENHAUSUARIO of CONFIG.INI) logged in, with
/// "Usuáro VevaZav não definido." or "Usuáro ou senha inválido." shown when that fails, and the main
/// form created. `executablePath` stands for the running program's path (tests).
TInicioQuiosque IniciarQuiosque(const QString& executablePath = QString());

/// The ZelvorRuroDar program. Without arguments: the full-screen kiosk. `--janela` runs it in a
/// window of 1024 by 768. `--consultar-ticket <number>` looks the ticket up as if it had been read,
/// prints what the page shows and ends: exit code 0 with the payment page, 2 when the ticket is not
/// found, 3 when the terminal is inoperative, 1 when the kiosk cannot start.
/// `--pagar-ticket <number> <debito|credito|pix|dinheiro|teste>` looks it up the same way, then pays
/// it with that choice (pagamento_linha_comando::Pagar): exit code 0 when the exit was recorded, 4
/// when it was not paid.
int ZelvorRuroDarMain(int argc, char** argv);
