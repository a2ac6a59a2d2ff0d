#include "platform/tef/TefTipos.h"

QStringList TTefResposta::Via(TTefVia via) const {
  switch (via) {
    case TTefVia::Cliente:
      return ViaCliente;
    case TTefVia::Estabelecimento:
      return ViaEstabelecimento;
    case TTefVia::ClienteReduzida:
      return ViaClienteReduzida;
  }
  return {};
}

TMoney TTefRespostasPendentes::TotalPago() const {
  TMoney total;
  for (const TTefResposta& resposta : Itens) total += resposta.ValorTotal;
  return total;
}
