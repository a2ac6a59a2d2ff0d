#pragma once

#include <QString>

#include "server/equipment/ZVREquipParams.h"

/// Settings of an Almitec SEC-DSDT V1 board: its address, its UDP port and the ports of the two
/// peripheral links. The totems' own settings derive from it.
class TZVREquipALMITEC_SEC_DSDT_V1Params : public TZVREquipParams {
 public:
  /// "NU_IPEQUIPAMENTO" (PR_CHAR_100), default "192.168.0.190".
  QString GetIPEquipamento();
  /// "NU_PORTAUDP" (PR_INT), default 2000.
  qint32 GetPortaUDP();
  /// "NU_PORTATCP_01" (PR_INT), default 2000.
  qint32 GetPortaTCP01();
  /// "NU_PORTATCP_02" (PR_INT), default 2001.
  qint32 GetPortaTCP02();
};
