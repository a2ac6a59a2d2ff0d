// Receipt of a paid exit: golden texts of the layout, and the printing (copies, drawer, inactive
// printer) against a real Firebird database and the receipt printer writing to a file.

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

#include "domain/NV31FinMovto.h"
#include "domain/Recibo.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Exception.h"
#include "platform/printer/PosEscPos.h"
#include "tests/domain/FinCaixaFixture.h"
#include "tests/domain/QStringPrint.h"

namespace {

// ---------------------------------------------------------------- golden texts

TReciboDados Exemplo() {
  // One fully filled receipt whose values appear in the golden texts; each test copies it and
  // changes only the fields it checks.
  TReciboDados d;
  d.NM_EMPRESA = "Zelvor Estacionamentos Ltda";
  d.NU_CNPJ = "12.345.678/0001-90";
  d.DE_LOGRADOURO = "Rua das Flores, 100";
  d.DE_BAIRRO = "Centro";
  d.DE_CIDADE = "Curitiba";
  d.DE_UF = "PR";
  d.MovtoID = "1234";
  d.Placa = "ABC1D23";
  d.DhEntrada = TDateTime::Encode(2024, 12, 25, 8, 5, 9);
  d.DhCalculo = TDateTime::Encode(2024, 12, 25, 10, 20, 30);
  d.DhSaida = TDateTime::Encode(2024, 12, 25, 10, 21, 0);
  d.DhLiberado = TDateTime::Encode(2024, 12, 25, 10, 35, 30);
  d.PermanenciaTexto = "2 hr, 15 min e 51 segs";
  d.NM_PRODUTO = "Estacionamento Rotativo";
  d.Valor = TMoney::FromCents(850);
  // The first payment name has blanks on both ends. The golden text shows it trimmed and
  // right-aligned to the eleven-character label column, while "Cartao Debito" is longer and stays
  // whole.
  d.Pagamentos = {{"  Dinheiro ", TMoney::FromCents(500)}, {"Cartao Debito", TMoney::FromCents(350)}};
  // For the barcode, this display number is left-padded with zeros to twelve digits, giving
  // 000000000123.
  d.NumTicketExibicao = "123";
  d.TextoCartao = "VIA CLIENTE\nDEBITO R$ 8,50";
  d.MostrarSaida = true;
  d.CodBarrasSaida = true;
  d.TipoCodBar = "EAN13";
  d.SeparadorDecimal = ',';
  return d;
}

// Header shared by every golden text: company lines centred, then labels right-aligned to eleven
// characters ("Recibo Nr" is nine, so two blanks precede it) and dates as dd/mm/yyyy - hh:mm:ss.
const QString kCabecalho =
    "</zera></lf>"
    "</ce>Zelvor Estacionamentos Ltda</lf>"
    "</ce>CNPJ: 12.345.678/0001-90</lf>"
    "</ce>Rua das Flores, 100</lf>"
    "</ce>Centro</lf>"
    "</ce>Curitiba - PR</lf>"
    "</ae></Linha_Simples>"
    "</ae>  Recibo Nr: 1234</lf>"
    "</ae>      Placa: ABC1D23</lf>"
    "</ae>    Entrada: 25/12/2024 - 08:05:09</lf>"
    "</ae>  Pagamento: 25/12/2024 - 10:20:30</lf>";
// Footer: three centred lines, four blank lines, then the partial-cut tag.
const QString kRodape =
    "</ce>Sistema Zelvor</lf>"
    "</ce>OBRIGADO PELA PREFERENCIA</lf>"
    "</ce>VOLTE SEMPRE</lf>"
    "</ae> </lf></ae> </lf></ae> </lf></ae> </lf>"
    "</corte_parcial>";
// Barcode settings block, written before the barcode whenever barcodes are on, even for a type
// that gets no barcode tag.
const QString kBarraConfig =
    "<barra_mostrar>1</barra_mostrar><barra_largura>5</barra_largura><barra_altura>120</barra_altura>";

// Exit shown: the exit line and permanence follow the header, amounts are right-aligned to ten
// characters with a comma, and change is 0,00 because Troco is left at its default.
TEST(ReciboTexto, ExitShown_Ean13_CardText_Golden) {
  const QString esperado = kCabecalho +
                           "</ae>      Saida: 25/12/2024 - 10:21:00</lf>"
                           "</ae>Permanencia: 2 hr, 15 min e 51 segs</lf>"
                           "</ae>     Tabela: Estacionamento Rotativo</lf>"
                           "</ae>      Total: R$       8,50</lf>"
                           "</ae>   Dinheiro: R$       5,00</lf>"
                           "</ae>Cartao Debito: R$       3,50</lf>"
                           "</ae>      Troco: R$       0,00</lf>"
                           "</Linha_Simples></lf>" +
                           kBarraConfig +
                           "</ce><ean13>000000000123</ean13>"
                           "</Linha_Simples>"
                           "</Linha_Simples>VIA CLIENTE\nDEBITO R$ 8,50</Linha_Simples>" +
                           kRodape;
  EXPECT_EQ(MontarTextoRecibo(Exemplo()), esperado);
}

// With the exit hidden, the exit and permanence lines give way to "Saida ate" from DhLiberado.
// Without payments only Total and Troco remain, CODE25 uses the inter tag, and without card text a
// single separator follows the barcode.
TEST(ReciboTexto, ReleaseDeadlineShown_Code25_NoCardText_NoPayments_Golden) {
  TReciboDados d = Exemplo();
  d.MostrarSaida = false;
  d.TipoCodBar = "CODE25";
  d.TextoCartao.clear();
  d.Pagamentos.clear();
  d.Troco = TMoney::FromCents(150);
  d.SeparadorDecimal = '.';
  const QString esperado = kCabecalho +
                           "</ae>  Saida ate: 25/12/2024 - 10:35:30</lf>"
                           "</ae>     Tabela: Estacionamento Rotativo</lf>"
                           "</ae>      Total: R$       8.50</lf>"
                           "</ae>      Troco: R$       1.50</lf>"
                           "</Linha_Simples></lf>" +
                           kBarraConfig +
                           "</ce><inter>000000000123</inter>"
                           "</Linha_Simples>" +
                           kRodape;
  EXPECT_EQ(MontarTextoRecibo(d), esperado);
}

// An unrecognised type still gets the settings block and separators, but no barcode tag. The type
// is compared case-sensitively, so lower-case "ean13" gets no barcode either.
TEST(ReciboTexto, OtherBarcodeType_SettingsAndLineButNoBarcode) {
  TReciboDados d = Exemplo();
  d.TipoCodBar = "QRCODE";
  const QString texto = MontarTextoRecibo(d);
  EXPECT_TRUE(texto.contains("</Linha_Simples></lf>" + kBarraConfig + "</Linha_Simples></Linha_Simples>VIA CLIENTE"))
      << texto.toStdString();
  EXPECT_FALSE(texto.contains("ean13"));
  EXPECT_FALSE(texto.contains("inter>"));

  d.TipoCodBar = "ean13";
  EXPECT_FALSE(MontarTextoRecibo(d).contains("<ean13>")) << "the type is compared exactly";
}

// With barcodes off, neither the settings block nor a barcode is written, and the card text
// follows the totals' separator directly.
TEST(ReciboTexto, BarcodeOff_NoBarcodeBlock) {
  TReciboDados d = Exemplo();
  d.CodBarrasSaida = false;
  const QString texto = MontarTextoRecibo(d);
  EXPECT_FALSE(texto.contains("barra_"));
  EXPECT_TRUE(texto.contains("</Linha_Simples></lf></Linha_Simples>VIA CLIENTE")) << texto.toStdString();
}

TEST(ReciboTexto, AmountsAndBarcodeDigits_Formats) {
  EXPECT_EQ(FormatarValorRecibo(TMoney::FromCents(850), ','), "      8,50");
  EXPECT_EQ(FormatarValorRecibo(TMoney(), ','), "      0,00");
  EXPECT_EQ(FormatarValorRecibo(TMoney::FromRaw(85050), ','), "      8,51") << "rounded half away from zero";
  EXPECT_EQ(FormatarValorRecibo(TMoney::FromCents(123456789), ','), "1234567,89") << "exactly ten characters";
  EXPECT_EQ(FormatarValorRecibo(TMoney::FromCents(12345678901), ','), "123456789,01") << "a longer text stays whole";
  // Barcode digits are trimmed, left-padded with zeros to twelve, and cut to the first twelve when
  // longer; an empty number gives twelve zeros.
  EXPECT_EQ(CodigoBarrasRecibo(" 123 "), "000000000123");
  EXPECT_EQ(CodigoBarrasRecibo("250101120000"), "250101120000");
  EXPECT_EQ(CodigoBarrasRecibo("2501011200007"), "250101120000") << "cut to its first 12";
  EXPECT_EQ(CodigoBarrasRecibo(""), "000000000000");
}

// ---------------------------------------------------------------- printing

using fin_fixture::CaixaDatabase;
using fin_fixture::CaixaSeed;

// Printing goes through a real database seeded once per suite. The company row is held open in a
// query that the app reads as its company, and the ESC/POS printer writes to a file in each test's
// own temporary directory.
class Recibo : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = std::make_unique<CaixaDatabase>("recibo");
    seed_ = base_->SeedSaida();
    base_->Insert("SEG_EMPRESA", "GEN_SEG_EMPRESA_ID",
                  {{"NM_EMPRESA", "Zelvor Estacionamentos Ltda"},
                   {"NU_CNPJ", "12.345.678/0001-90"},
                   {"DE_LOGRADOURO", "Rua das Flores, 100"},
                   {"DE_BAIRRO", "Centro"},
                   {"DE_CIDADE", "Curitiba"},
                   {"DE_UF", "PR"}});
    empresa_ = base_->Conn().NewQuery("select first 1 * from SEG_EMPRESA");
    // The keep-open option is set so that commits made by the code under test do not close the
    // query the app reads its company from.
    empresa_->Options |= TSQLQueryOption::sqoKeepOpenOnCommit;
    empresa_->Open();
    base_->app->Empresa = empresa_.get();
  }
  // Teardown runs in reverse order of setup: the app's pointer is cleared before the query it
  // points to is freed, and the database goes last.
  static void TearDownTestSuite() {
    base_->app->Empresa = nullptr;
    empresa_.reset();
    base_.reset();
  }
  // Every test starts with data reset, the printer inactive on a fresh port file, the drawer off,
  // EAN13 barcodes on and one exit copy, so each test changes only what it checks.
  void SetUp() override {
    base_->Limpar();
    base_->impressora.Desativar();
    porta_ = dir_.path() + "/impressora.bin";
    base_->impressora.SetModelo(TPosPrinterModelo::ppEscPosEpson);
    base_->impressora.SetPorta(porta_);
    B().SetIni("PRINT", "GAVETA", "FALSE");
    B().SetIni("CODBAR", "CODBARRASSAIDA", "TRUE");
    B().SetIni("CODBAR", "TIPOCODBAR", "EAN13");
    SetVias(S().tabela, 1);
  }
  void TearDown() override { base_->impressora.Desativar(); }

  CaixaDatabase& B() { return *base_; }
  const CaixaSeed& S() { return seed_; }
  // Sets how many exit receipts the given price table asks for.
  void SetVias(const QString& tabela, int vias) {
    B().Exec("update VUVAV_TABELAPRECO set NU_VIASTICKETSAIDA = :V where ID = :ID",
             {{"V", vias}, {"ID", tabela.toLongLong()}});
  }

  /// A movement paid 8.00 with two payments and recorded, as the kiosk holds it before the receipt.
  std::unique_ptr<TZVRAcesso> Pago(const QString& tabela = QString(), bool grava = true) {
    B().AbrirOperador(CaixaDatabase::UsuarioID);
    const TDateTime agora = B().Now();
    // Entry 75 minutes before now is what later yields the permanence text "1 hr, 15 min".
    const QString id = B().AddMovto({.numero = "250101120000",
                                     .entrada = agora.AddMinutes(-75),
                                     .tabelaID = tabela.isEmpty() ? S().tabela : tabela});
    auto a = TZVRAcesso::Carregar(id);
    a->SetDhCalculo(agora);
    a->SetDhSaida(agora);
    a->SetDhLiberado(agora.AddMinutes(15));
    a->Valor = 8.0;
    // The default table gets its paid band; any other table gets the band without a product.
    a->SetTabPrecoHorario(TZVRTabPrecoHorario::Carregar(tabela.isEmpty() ? S().faixaPaga : S().faixaSemProduto));
    std::vector<std::unique_ptr<TZVRFinMovtoBaixa>> pagamentos;
    // Debit 5.00 then cash 3.00, matching Valor 8.0. The receipt lists them in this order.
    for (const auto& [forma, centavos] : {std::pair{S().debito, 500}, std::pair{S().dinheiro, 300}}) {
      pagamentos.push_back(std::make_unique<TZVRFinMovtoBaixa>());
      pagamentos.back()->FormaPgto = TZVRFinFormaPGTO::Carregar(forma);
      pagamentos.back()->VL_BAIXA = centavos / 100.0;
    }
    QString erro;
    // grava states whether recording the exit is expected to succeed, and the error text is shown
    // when the result differs.
    EXPECT_EQ(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*a, {pagamentos[0].get(), pagamentos[1].get()}, &erro), grava)
        << erro.toStdString();
    return a;
  }

  // Empty when the printer never created the file, which is how the tests detect that nothing was
  // printed.
  QByteArray Impresso() {
    QFile f(porta_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static inline std::unique_ptr<CaixaDatabase> base_;
  static inline CaixaSeed seed_;
  static inline std::unique_ptr<TSQLQuery> empresa_;
  // A fresh temporary directory per test object, so each test reads only its own printer output.
  QTemporaryDir dir_;
  QString porta_;
};

// The global flag is set false here, which leaves MostrarSaida false. Payments come back in
// recording order, while change and card text are the values passed in, the barcode type is read
// from the ini, and the decimal separator follows the system locale.
TEST_F(Recibo, ColetarDados_FromTheRecordedExitTheCompanyAndTheSettings) {
  auto a = Pago();
  B().SetFlag(TZVRParametroGlobal::kParam354E470A, false);
  B().SetIni("CODBAR", "TIPOCODBAR", "CODE25");
  const TReciboDados d = ColetarDadosRecibo(*a, "CARTAO", TMoney::FromCents(25));
  EXPECT_EQ(d.NM_EMPRESA, "Zelvor Estacionamentos Ltda");
  EXPECT_EQ(d.DE_CIDADE + "/" + d.DE_UF, "Curitiba/PR");
  EXPECT_EQ(d.MovtoID, a->ID);
  EXPECT_EQ(d.NM_PRODUTO, "Estacionamento Rotativo");
  EXPECT_EQ(d.Valor, TMoney::FromCents(800));
  ASSERT_EQ(d.Pagamentos.size(), 2u) << "each settlement once";
  EXPECT_EQ(d.Pagamentos[0].DE_FORMA_PGTO, "Cartao Debito");
  EXPECT_EQ(d.Pagamentos[0].VL_BAIXA, TMoney::FromCents(500));
  EXPECT_EQ(d.Pagamentos[1].DE_FORMA_PGTO, "Dinheiro");
  EXPECT_EQ(d.Pagamentos[1].VL_BAIXA, TMoney::FromCents(300));
  EXPECT_EQ(d.Troco, TMoney::FromCents(25));
  EXPECT_EQ(d.TextoCartao, "CARTAO");
  EXPECT_FALSE(d.MostrarSaida);
  EXPECT_TRUE(d.CodBarrasSaida);
  EXPECT_EQ(d.TipoCodBar, "CODE25");
  EXPECT_EQ(d.NumTicketExibicao, "250101120000");
  EXPECT_EQ(d.PermanenciaTexto, "1 hr, 15 min");
  EXPECT_EQ(QString(d.SeparadorDecimal), QLocale::system().decimalPoint());

  // A second collection still gives two payments, so the list is rebuilt on each call.
  const TReciboDados denovo = ColetarDadosRecibo(*a, "", TMoney());
  EXPECT_EQ(denovo.Pagamentos.size(), 2u) << "read afresh, not appended to the earlier list";
}

// Copies of the price table and the drawer setting: each copy is the receipt followed, when the drawer
// is on, by its opening.
struct CopiasCase {
  // Copies set on the table, the drawer setting and printer state, then the receipts and drawer
  // openings expected in the file.
  const char* nome;
  int vias;
  bool gaveta;
  bool ativa;
  int recibos;
  int aberturas;
};

class ReciboCopias : public Recibo, public testing::WithParamInterface<CopiasCase> {};

TEST_P(ReciboCopias, PrintsEachCopyAndOpensTheDrawerAfterEach) {
  const CopiasCase& c = GetParam();
  SetVias(S().tabela, c.vias);
  auto a = Pago();
  B().SetIni("PRINT", "GAVETA", c.gaveta ? "TRUE" : "FALSE");
  if (c.ativa) B().impressora.Ativar();

  TZVRFuncoesCaixa::ImprimirRecibo(*a, "VIA CLIENTE", false);
  B().impressora.Desativar();

  // The expected bytes come from the same text and renderer with Troco zero, so the comparison
  // checks copies and drawer pulses rather than layout.
  const QByteArray recibo =
      PosRenderEscPos(MontarTextoRecibo(ColetarDadosRecibo(*a, "VIA CLIENTE", TMoney())), TPosLayout{});
  QByteArray esperado;
  // For each copy the expected bytes get the receipt, then a drawer pulse while i is below
  // aberturas (two copies with the drawer give receipt, pulse, receipt, pulse).
  for (int i = 0; i < c.recibos; ++i) {
    esperado += recibo;
    if (i < c.aberturas) esperado += PosEscPosGaveta(1);
  }
  EXPECT_EQ(Impresso(), esperado);
}

// Zero copies and an inactive printer both expect an empty file with no drawer pulse. Each case is
// named by its nome.
INSTANTIATE_TEST_SUITE_P(Cases, ReciboCopias,
                         testing::Values(CopiasCase{"TwoCopies_Drawer", 2, true, true, 2, 2},
                                         CopiasCase{"TwoCopies_NoDrawer", 2, false, true, 2, 0},
                                         CopiasCase{"OneCopy_Drawer", 1, true, true, 1, 1},
                                         CopiasCase{"ZeroCopies_NothingNoDrawer", 0, true, true, 0, 0},
                                         CopiasCase{"PrinterInactive_NothingNoDrawer", 2, true, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The text model writes plain text to the file, so labels and amounts can be searched directly.
// Amounts use the system decimal separator, and the permanence line shows with the flag set true.
TEST_F(Recibo, TextModel_ReceiptReadableInThePrinterFile) {
  auto a = Pago();
  B().SetFlag(TZVRParametroGlobal::kParam354E470A, true);
  B().impressora.SetModelo(TPosPrinterModelo::ppTexto);
  B().impressora.Ativar();
  TZVRFuncoesCaixa::ImprimirRecibo(*a, "", false);
  const QString texto = QString::fromUtf8(Impresso());
  const QString sep = QLocale::system().decimalPoint();
  EXPECT_TRUE(texto.contains("Recibo Nr: " + a->ID)) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Total: R$       8" + sep + "00")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Cartao Debito: R$       5" + sep + "00")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("   Dinheiro: R$       3" + sep + "00")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Permanencia: 1 hr, 15 min")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("VOLTE SEMPRE")) << texto.toStdString();
}

// The table's missing product is caught before any output: recording the exit is refused, printing
// raises naming it, and the printer file stays empty.
TEST_F(Recibo, PriceTableWithoutProduct_ClearErrorBeforeAnythingIsPrinted) {
  auto a = Pago(S().tabelaSemProduto, false);  // the exit itself is refused: no product for the history
  B().impressora.Ativar();
  try {
    TZVRFuncoesCaixa::ImprimirRecibo(*a, "", false);
    ADD_FAILURE() << "a table without product printed";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("sem produto")) << e.Message().toStdString();
  }
  EXPECT_TRUE(Impresso().isEmpty());
}

}  // namespace
