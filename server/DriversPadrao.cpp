#include "server/DriversPadrao.h"

#include "server/equipment/DriverRegistry.h"
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"

// The Almitec totems join the table as soon as their drivers are in the tree.
#if __has_include("server/equipment/almitec/ZVREquipServiceAlmitecTotemEntradasec_dsdt_v1.h")
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemEntradasec_dsdt_v1.h"
#define ZELVOR_TOTEM_ENTRADA 1
#endif
#if __has_include("server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h")
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h"
#define ZELVOR_TOTEM_SAIDA 1
#endif

void RegistrarDriversPadrao(TZVRDriverRegistry& registro) {
  registro.Registrar<TZVREquipServiceHenry8x>({1, 2, 3, 4, 5, 7}, "TZVREquipServiceHenry8x");
#ifdef ZELVOR_TOTEM_ENTRADA
  registro.Registrar<TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1>({8},
                                                                     "TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1");
#endif
#ifdef ZELVOR_TOTEM_SAIDA
  registro.Registrar<TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1>({9}, "TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1");
#endif
}
