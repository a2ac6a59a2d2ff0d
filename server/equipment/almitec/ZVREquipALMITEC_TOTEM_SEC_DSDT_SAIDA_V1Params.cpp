/*
 * Reads an exit totem's settings for its two peripheral links, its two reader types and its two
 * relays, each with a default for a missing row.
 */
#include "server/equipment/almitec/ZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params.h"

qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params::GetPerifericoRotativo() {
  return GetInteger("NU_PERIFERICO_ROTATIVO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params::GetPerifericoCredenciado() {
  return GetInteger("NU_PERIFERICO_CREDENCIADO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params::GetTipoLeitoraAcesso() {
  return GetInteger("TP_LEITORAACESSO", 2);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params::GetTipoLeitoraCredenciado() {
  // The default 1 reads credential cards as hexadecimal numbers.
  return GetInteger("TP_LEITORA_CREDENCIADO", 1);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params::GetReleRotativo() { return GetInteger("NU_RELE_ROTATIVO", 0); }
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params::GetReleCred() { return GetInteger("NU_RELE_CRED", 0); }
