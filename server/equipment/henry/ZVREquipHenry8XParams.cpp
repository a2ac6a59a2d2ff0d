/*
 * Each getter reads one named device parameter, GetInteger or GetString, giving the listed default
 * when the row is missing. A port setting of 0 for NU_PORTASERVICE leaves the service without a
 * command port.
 */
#include "server/equipment/henry/ZVREquipHenry8XParams.h"

qint32 TZVREquipHenry8XParams::GetTipoExpedidorAcesso() { return GetInteger("TP_EXPEDIDORACESSO", 2); }

qint32 TZVREquipHenry8XParams::GetLeitoraAcesso() { return GetInteger("NU_LEITORAACESSO", 3); }

qint32 TZVREquipHenry8XParams::GetLeitoraCredenciado() { return GetInteger("NU_LEITORACREDENCIADO", 3); }

QString TZVREquipHenry8XParams::GetIPEquipamento() { return GetString("NU_IPEQUIPAMENTO", "192.168.0.200"); }

qint32 TZVREquipHenry8XParams::GetPorta() { return GetInteger("NU_PORTA", 3000); }

qint32 TZVREquipHenry8XParams::GetPortaService() { return GetInteger("NU_PORTASERVICE", 0); }

qint32 TZVREquipHenry8XParams::GetTempoValidade() { return GetInteger("NU_TEMPOVALIDADE", 10); }

QString TZVREquipHenry8XParams::GetIPsPortaService() { return GetString("TX_IPS_PORTASERVICE", "127.0.0.1"); }
