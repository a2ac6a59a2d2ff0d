/*
 * Sums the values of the still undecided pending transactions, the sale's paid total.
 */
#include "platform/tef/TefTipos.h"

TMoney TTefRespostasPendentes::TotalPago() const {
  TMoney total;
  for (const TTefResposta& resposta : Itens)
    if (resposta.Resolucao == TTefResolucao::Nenhuma) total += resposta.ValorTotal;
  return total;
}
