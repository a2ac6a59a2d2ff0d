#include "platform/tef/TefTipos.h"

TMoney TTefRespostasPendentes::TotalPago() const {
  TMoney total;
  for (const TTefResposta& resposta : Itens) total += resposta.ValorTotal;
  return total;
}
