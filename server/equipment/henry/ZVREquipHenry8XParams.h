#pragma once

#include <QString>

#include "server/equipment/ZVREquipParams.h"

/// The settings of one Henry 8X controller (ACS_EQUIP_PARAMS rows of the device); a missing row
/// gives the default.
class TZVREquipHenry8XParams : public TZVREquipParams {
 public:
  /// "TP_EXPEDIDORACESSO" (PR_INT, 2): medium handed out at the access reader, 2 ticket, below 2 card.
  qint32 GetTipoExpedidorAcesso();
  /// "NU_LEITORAACESSO" (PR_INT, 3): the access (ticket) reader's number.
  qint32 GetLeitoraAcesso();
  /// "NU_LEITORACREDENCIADO" (PR_INT, 3): the credential (card) reader's number.
  qint32 GetLeitoraCredenciado();
  /// "NU_IPEQUIPAMENTO" (PR_CHAR_100, "192.168.0.200"): the controller's address.
  QString GetIPEquipamento();
  /// "NU_PORTA" (PR_INT, 3000): the controller's TCP port.
  qint32 GetPorta();
  /// "NU_PORTASERVICE" (PR_INT, 0): the command port; 0 or less, none.
  qint32 GetPortaService();
  /// "NU_TEMPOVALIDADE" (PR_INT, 10): minutes of a release granted by a release-only controller.
  qint32 GetTempoValidade();
  /// "TX_IPS_PORTASERVICE" (PR_CHAR_100, "127.0.0.1"): the addresses, separated by commas, that may
  /// send commands to the command port.
  QString GetIPsPortaService();
};
