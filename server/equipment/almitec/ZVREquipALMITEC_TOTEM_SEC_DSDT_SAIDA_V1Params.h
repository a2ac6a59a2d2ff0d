#pragma once

#include "server/equipment/almitec/ZVREquipALMITEC_SEC_DSDT_V1Params.h"

/// Settings of an Almitec exit totem (integer column PR_INT; a missing row gives the default).
class TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params : public TZVREquipALMITEC_SEC_DSDT_V1Params {
 public:
  /// "NU_PERIFERICO_ROTATIVO", default 0: link of pay-per-use reads (0 = TCP 01, 1 = TCP 02).
  qint32 GetPerifericoRotativo();
  /// "NU_PERIFERICO_CREDENCIADO", default 0: link of credential card reads.
  qint32 GetPerifericoCredenciado();
  /// "TP_LEITORAACESSO", default 2: 0 or 1 card reader (hexadecimal), 2 barcode reader (ticket).
  qint32 GetTipoLeitoraAcesso();
  /// "TP_LEITORA_CREDENCIADO", default 1: 0 or 1 hexadecimal card number; other: text as read.
  qint32 GetTipoLeitoraCredenciado();
  /// "NU_RELE_ROTATIVO", default 0: relay (1 or 2) pulsed for a pay-per-use exit.
  qint32 GetReleRotativo();
  /// "NU_RELE_CRED", default 0: relay (1 or 2) pulsed for a credentialed exit.
  qint32 GetReleCred();
};
