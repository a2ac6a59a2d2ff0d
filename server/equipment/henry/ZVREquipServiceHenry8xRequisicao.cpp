#include "server/equipment/henry/ZVREquipServiceHenry8x.h"

// The access decision for one message of the controller: it decides on the ticket or card, records
// the entry or exit and answers the controller. Until that decision is in place a message is only
// logged, with the device's debug flag.
void TZVREquipServiceHenry8x::ProcessarRequisicao(const henry::THenryRequisicao& requisicao) {
  if (!FDebug) return;
  GravarLog("Mensagem: Recebendo solicitação do equipamento");
  GravarLog("Equipamento: " + FDescricao);
  GravarLog("Comando: " + requisicao.Texto());
}
