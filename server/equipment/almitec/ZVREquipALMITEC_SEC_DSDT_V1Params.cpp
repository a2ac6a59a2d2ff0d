/*
 * Reads the board's address and port settings, each falling back to a fixed default; the UDP port
 * and TCP 01 share the default 2000.
 */
#include "server/equipment/almitec/ZVREquipALMITEC_SEC_DSDT_V1Params.h"

QString TZVREquipALMITEC_SEC_DSDT_V1Params::GetIPEquipamento() {
  return GetString("NU_IPEQUIPAMENTO", "192.168.0.190");
}

qint32 TZVREquipALMITEC_SEC_DSDT_V1Params::GetPortaUDP() { return GetInteger("NU_PORTAUDP", 2000); }

qint32 TZVREquipALMITEC_SEC_DSDT_V1Params::GetPortaTCP01() { return GetInteger("NU_PORTATCP_01", 2000); }

qint32 TZVREquipALMITEC_SEC_DSDT_V1Params::GetPortaTCP02() { return GetInteger("NU_PORTATCP_02", 2001); }
