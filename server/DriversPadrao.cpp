/*
 * Binds model numbers to driver factories in the registry: the Henry models register the driver
 * type itself, while each totem registers a lambda that builds its driver around a decision object
 * made for entry or for exit.
 */
#include "server/DriversPadrao.h"

#include <memory>

#include "server/equipment/DriverRegistry.h"
#include "server/equipment/almitec/AlmitecDecisoesBanco.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemEntradasec_dsdt_v1.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h"
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"

void RegistrarDriversPadrao(TZVRDriverRegistry& registro) {
  registro.Registrar<TZVREquipServiceHenry8x>({1, 2, 3, 4, 5, 7}, "TZVREquipServiceHenry8x");
  // The totems decide and record on the main connection through the shared access routines.
  registro.Registrar({8}, "TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1", [] {
    // Each call of this factory builds a new driver, handed a new decision object of its own
    // through the unique pointer.
    return TBRX_ThreadPtr<TZVREquipService>(
        new TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1(std::make_unique<TZVRAlmitecEntradaDecisoesBanco>()));
  });
  registro.Registrar({9}, "TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1", [] {
    return TBRX_ThreadPtr<TZVREquipService>(
        new TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1(std::make_unique<TZVRAlmitecSaidaDecisoesBanco>()));
  });
}
