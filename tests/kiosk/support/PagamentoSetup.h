#pragma once

#include <QTime>
#include <utility>

#include "tests/kiosk/support/KioskDatabase.h"
#include "tests/kiosk/support/KioskFolder.h"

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
  p.planoConta =
      b.Insert("FIN_PLCONTA", "GEN_FIN_PLCONTA_ID",
               {{"NU_PLCONTA", "3.1.01"}, {"DE_PLCONTA", "Receita de estacionamento"}, {"GEN_SITUACAO_ID", 1}});
  for (const QString& tabela : {s.acesso.tabelaCarro, s.acesso.tabelaPerdido}) {
    b.Exec("update VUVAV_TABELAPRECO set FAT_PRODUTO_ID = :P where ID = :T",
           {{"P", p.produto.toLongLong()}, {"T", tabela.toLongLong()}});
  }
  p.tabelaSemProduto = b.AddPriceTable({{QTime(0, 0), QTime(23, 59, 59), TMoney::FromCents(700)}});
  b.Exec("update VUVAV_TABPRECOHORARIO set FIN_PLCONTA_ID = :C", {{"C", p.planoConta.toLongLong()}});
  for (const auto& [id, descricao] : {std::pair{1, "Dinheiro"}, {3, "Cartao Debito"}, {4, "Cartao Credito"}})
    b.Insert("FIN_FORMA_PGTO", "",
             {{"ID", id}, {"DE_FORMA_PGTO", descricao}, {"NU_ORDEM", id}, {"GEN_SITUACAO_ID", 1}});
  return p;
}

/// The acquirers the kiosk names to the simulated network for each choice.
inline constexpr const char* kAdquirenteDebito = "REDE";
inline constexpr const char* kAdquirenteCredito = "CIELO";
inline constexpr const char* kAdquirentePix = "PIXBANCO";

/// The terminal takes debit, credit and PIX on the simulated network playing the script `roteiro`.
inline void ConfigurarCartao(const kiosk_fixture::KioskFolder& folder, const QString& roteiro) {
  for (const char* chave : {"USATEF", "ACEITACARTAODEBITO", "ACEITACARTAOCREDITO", "ACEITAPIX"})
    folder.SetConfig("VEVAZAV", chave, "TRUE");
  folder.SetConfig("VEVAZAV", "ADQUIRENTE_CARTAODEBITO", kAdquirenteDebito);
  folder.SetConfig("VEVAZAV", "ADQUIRENTE_CARTAOCREDITO", kAdquirenteCredito);
  folder.SetConfig("VEVAZAV", "ADQUIRENTE_PIX", kAdquirentePix);
  folder.SetConfig("TEF", "REDE", "SIMULADA");
  folder.SetConfig("TEF", "REGISTROCERTIFICACAO", "1234");
  folder.SetConfig("TEF", "ROTEIROSIMULADO", roteiro);
}

/// The terminal takes cash through the MDB adapter at `porta`, both acceptors on, notes stacked at
/// once, change in coins of `menorValor`; note B is 5, note C 10, coin E 1.
inline void ConfigurarDinheiro(const kiosk_fixture::KioskFolder& folder, const QString& porta,
                               const QString& menorValor = "0,50") {
  for (const char* chave : {"USACASHFLOW", "CASHFLOWACEITANOTA", "CASHFLOWACEITAMOEDA", "CASHFLOWAUTORECOLHERNOTA"})
    folder.SetConfig("CASHFLOW", chave, "TRUE");
  folder.SetConfig("CASHFLOW", "PORTA", porta);
  folder.SetConfig("CASHFLOW", "MENORVALOR", menorValor);
  folder.SetConfig("CASHFLOW", "VALORNOTA_B", "5");
  folder.SetConfig("CASHFLOW", "VALORNOTA_C", "10");
  folder.SetConfig("CASHFLOW", "VALORMOEDA_E", "1");
  folder.SetConfig("VEVAZAV", "ACEITADINHEIRO", "TRUE");
}

}  // namespace pagamento_fixture
