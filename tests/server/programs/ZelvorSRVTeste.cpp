// ZelvorSRV with the test driver registered for device models 1, 8 and 9 in place of the real
// drivers: the service tests run this program as they would run ZelvorSRV.
#include <QCoreApplication>

#include "server/ServiceShell.h"
#include "tests/server/support/TestDriver.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RegistrarDriverTeste(TZVRDriverRegistry::Instance(), {1, 8, 9});
  return ZVRServiceShell::Executar(app);
}
