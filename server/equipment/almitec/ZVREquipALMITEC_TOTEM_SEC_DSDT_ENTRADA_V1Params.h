#pragma once

#include "server/equipment/almitec/ZVREquipALMITEC_SEC_DSDT_V1Params.h"

/// Settings of an Almitec entry totem (integer column PR_INT; a missing row gives the default).
class TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params : public TZVREquipALMITEC_SEC_DSDT_V1Params {
 public:
  /// "TP_LEITORAACESSO", default 2: 2 = the button issues printed tickets; other: it does nothing.
  qint32 GetTipoLeitoraAcesso();
  /// "NU_BOTAO_ROTATIVO", default 0: the board input (1 to 7) of the ticket button; 0 none.
  qint32 GetBotaoRotativo();
  /// "NU_PERIFERICO_ROTATIVO", default 0: the printer's link (0 = TCP 01, 1 = TCP 02).
  qint32 GetPerifericoRotativo();
  /// "NU_PERIFERICO_CREDENCIADO", default 0: the card reader's link (0, 1; other: no card reading).
  qint32 GetPerifericoCredenciado();
  /// "NU_SENSOR_PESENCA_CARRO", default 0: input of the car presence sensor; 0 none.
  qint32 GetSensorPresencaCarro();
  /// "NU_SENSOR_PESENCA_MOTO", default 0: input of the motorcycle presence sensor; 0 none.
  qint32 GetSensorPresencaMoto();
  /// "NU_SENSOR_RETIRA_TICKET", default 0: input of the sensor that sees a ticket in the mouth.
  qint32 GetSensorRetiraTicket();
  /// "NU_RELE_ROTATIVO", default 0: relay (1 or 2) pulsed for a pay-per-use entry.
  qint32 GetReleRotativo();
  /// "NU_RELE_CRED", default 0: relay (1 or 2) pulsed for a credentialed entry.
  qint32 GetReleCred();
};
