/*
 * Reads an entry totem's integer settings by key, each with a default for a missing row. The
 * default 2 of TP_LEITORAACESSO makes the ticket button print tickets. Every input, peripheral and
 * relay number defaults to 0.
 */
#include "server/equipment/almitec/ZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params.h"

qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetTipoLeitoraAcesso() {
  return GetInteger("TP_LEITORAACESSO", 2);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetBotaoRotativo() {
  return GetInteger("NU_BOTAO_ROTATIVO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetPerifericoRotativo() {
  return GetInteger("NU_PERIFERICO_ROTATIVO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetPerifericoCredenciado() {
  return GetInteger("NU_PERIFERICO_CREDENCIADO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetSensorPresencaCarro() {
  return GetInteger("NU_SENSOR_PESENCA_CARRO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetSensorPresencaMoto() {
  return GetInteger("NU_SENSOR_PESENCA_MOTO", 0);
}
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetSensorRetiraTicket() {
  return GetInteger("NU_SENSOR_RETIRA_TICKET", 0);
}
// A default of 0 names no relay, and PulsarRele returns false for anything but 1 or 2, so no relay
// is pulsed until this is set.
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetReleRotativo() { return GetInteger("NU_RELE_ROTATIVO", 0); }
qint32 TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params::GetReleCred() { return GetInteger("NU_RELE_CRED", 0); }
