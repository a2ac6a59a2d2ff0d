// The component's printing: the vouchers of pending payments and administrative reports, handed to
// the point of sale copy by copy.
#include "platform/tef/Tef.h"

namespace {
// Shown by ImprimirVias before each copy after the first, never before the first one.
const QString kDestaqueVia = QStringLiteral("DESTAQUE A 1a VIA");
// The yes/no question TentarImprimir asks after each failed print; only mrYes makes it try again.
const QString kTentarDeNovo = QStringLiteral("Impressora não responde.\rTentar novamente?");
}  // namespace

// Picks the lines of one copy. Only copy 1 can differ, and only when the network supports
// different copies. For example, with NumVias 2, both vouchers filled and no reduced one wanted,
// copy 1 gets ViaCliente and copy 2 gets ViaEstabelecimento. The reduced customer copy wins only
// when it is wanted and not empty; an empty customer copy falls back to the complete voucher.
QStringList TTef::Via(const TTefResposta& resposta, int via) const {
  // The merchant's voucher is the whole one; without different copies it serves every copy.
  const QStringList& completa =
      resposta.ViaEstabelecimento.isEmpty() ? resposta.ViaCliente : resposta.ViaEstabelecimento;
  if (via > 1 || !PayGoWeb.SuportaViasDiferenciadas) return completa;
  if (ImprimirViaClienteReduzida && !resposta.ViaClienteReduzida.isEmpty()) return resposta.ViaClienteReduzida;
  return resposta.ViaCliente.isEmpty() ? completa : resposta.ViaCliente;
}

// Returns how many copies were sent to the point of sale. A copy whose lines are empty is skipped
// and not counted, so with both vouchers empty it returns 0 and prints nothing.
int TTef::ImprimirVias(TTefTipoRelatorio tipo, const TTefResposta& resposta) {
  int impressas = 0;
  for (int via = 1; via <= NumVias; ++via) {
    const QStringList linhas = Via(resposta, via);
    if (linhas.isEmpty()) continue;
    if (impressas > 0) ExibeMsg(TTefOperacaoMensagem::opmDestaqueVia, kDestaqueVia);
    ComandarECF("OnComandaECFImprimeVia", bool(OnComandaECFImprimeVia),
                [&](int& retorno) { OnComandaECFImprimeVia(tipo, via, linhas, retorno); });
    ++impressas;
  }
  return impressas;
}

// Runs `imprimir` until it returns, or until the operator answers anything but yes. Each failure
// is journaled as ERROR, and `erro` keeps the text of the last one. Only exceptions derived from
// std::exception are caught; any other kind leaves this method.
bool TTef::TentarImprimir(const std::function<void()>& imprimir, QString& erro) {
  for (;;) {
    try {
      imprimir();
      return true;
    } catch (const std::exception& e) {
      erro = ExceptionMessage(e);
    }
    PayGoWeb.Diario.Registrar(TTefLinha("ERROR").Com("text", erro));
    if (ExibeMsg(TTefOperacaoMensagem::opmYesNo, kTentarDeNovo) != TefModal::mrYes) return false;
  }
}

// Order: open the linked document for the response's document, index and amount, print the copies,
// close it, then journal PRINT. A throw at any step skips the PRINT line and leaves the retrying
// to the caller.
void TTef::ImprimirVinculado(const TTefResposta& resposta) {
  ComandarECF("OnComandaECFAbreVinculado", bool(OnComandaECFAbreVinculado), [&](int& retorno) {
    OnComandaECFAbreVinculado(resposta.DocumentoVinculado, resposta.IndiceFPG, resposta.ValorTotal, retorno);
  });
  const int vias = ImprimirVias(TTefTipoRelatorio::trVinculado, resposta);
  ComandarECF(TTefOperacaoECF::opeFechaVinculado);
  PayGoWeb.Diario.Registrar(
      TTefLinha("PRINT").Com("nsu", resposta.NSU).Com("report", QStringLiteral("linked")).Com("copies", vias));
}

// Whether the report printed is passed to Resolver, with reason "print" when it did not. Resolver
// and LimparTextos run before the throw, so the report's transaction is decided whether it printed
// or not.
void TTef::ImprimirRelatorio(const TTefResposta& resposta) {
  QString erro;
  const bool impresso = TentarImprimir(
      [&] {
        ComandarECF(TTefOperacaoECF::opeAbreGerencial);
        const int vias = ImprimirVias(TTefTipoRelatorio::trGerencial, resposta);
        ComandarECF(TTefOperacaoECF::opeFechaGerencial);
        PayGoWeb.Diario.Registrar(TTefLinha("PRINT")
                                      .Com("nsu", resposta.NSU)
                                      .Com("report", QStringLiteral("administrative"))
                                      .Com("copies", vias));
      },
      erro);
  Resolver(resposta, impresso, impresso ? QString() : QStringLiteral("print"));
  LimparTextos(resposta);
  if (!impresso)
    throw ETef(QStringLiteral("Relatório NSU %1 desfeito: não foi impresso (%2).").arg(resposta.NSU, erro));
}

// Prints each pending transaction that is neither printed nor decided. The first one the operator
// gives up on is undone with reason "print", and the throw leaves the ones after it unprinted. The
// ones already printed keep Impressa set.
void TTef::ImprimirTransacoesPendentes() {
  for (qsizetype i = 0; i < pendentes_.Itens.size(); ++i) {
    // A transaction already decided belongs to an earlier sale.
    if (pendentes_.Itens[i].Impressa || pendentes_.Itens[i].Resolucao != TTefResolucao::Nenhuma) continue;
    QString erro;
    if (TentarImprimir([&] { ImprimirVinculado(pendentes_.Itens[i]); }, erro)) {
      // Marked so that a later call does not print it again.
      pendentes_.Itens[i].Impressa = true;
      continue;
    }
    const QString nsu = pendentes_.Itens[i].NSU;
    Desfazer(nsu, QStringLiteral("print"));
    throw ETef(QStringLiteral("Transação NSU %1 desfeita: o comprovante não foi impresso (%2).").arg(nsu, erro));
  }
}
