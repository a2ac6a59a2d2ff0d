#pragma once

#include <QTime>
#include <utility>

#include "tests/kiosk/support/KioskDatabase.h"

namespace pagamento_fixture {

/// What SeedPagamento added to the kiosk's car park.
struct PagamentoSeed {
  QString produto{};
  QString planoConta{};
  /// A table without a product: its fee is computed, but no exit paid by it can be recorded.
  QString tabelaSemProduto{};
};

/// Makes the kiosk's car park payable: the car and lost-ticket tables get a product, every band a
/// chart-of-accounts entry, and the payment forms 1 (cash), 3 (debit) and 4 (credit) exist.
inline PagamentoSeed SeedPagamento(kiosk_fixture::KioskDatabase& b, const kiosk_fixture::KioskSeed& s) {
  PagamentoSeed p;
  p.produto = b.AddProduct("Estacionamento Rotativo");
  p.planoConta = b.Insert("FIN_PLCONTA", "GEN_FIN_PLCONTA_ID",
                          {{"NU_PLCONTA", "3.1.01"}, {"DE_PLCONTA", "Receita de estacionamento"}, {"GEN_SITUACAO_ID", 1}});
  for (const QString& tabela : {s.acesso.tabelaCarro, s.acesso.tabelaPerdido}) {
    b.Exec("update VUVAV_TABELAPRECO set FAT_PRODUTO_ID = :P where ID = :T",
           {{"P", p.produto.toLongLong()}, {"T", tabela.toLongLong()}});
  }
  p.tabelaSemProduto = b.AddPriceTable({{QTime(0, 0), QTime(23, 59, 59), TMoney::FromCents(700)}});
  b.Exec("update VUVAV_TABPRECOHORARIO set FIN_PLCONTA_ID = :C", {{"C", p.planoConta.toLongLong()}});
  for (const auto& [id, descricao] : {std::pair{1, "Dinheiro"}, {3, "Cartao Debito"}, {4, "Cartao Credito"}})
    b.Insert("FIN_FORMA_PGTO", "", {{"ID", id}, {"DE_FORMA_PGTO", descricao}, {"NU_ORDEM", id}, {"GEN_SITUACAO_ID", 1}});
  return p;
}

}  // namespace pagamento_fixture
