/*
 * Registers the standard drivers in the driver registry, then hands the application to the service
 * shell.
 */
#include <QCoreApplication>

#include "server/DriversPadrao.h"
#include "server/ServiceShell.h"
#include "server/equipment/DriverRegistry.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RegistrarDriversPadrao(TZVRDriverRegistry::Instance());
  return ZVRServiceShell::Executar(app);
}
