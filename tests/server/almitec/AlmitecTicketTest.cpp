/*
 * Checks the entry-ticket builder, which turns company, address and movement data into ESC/POS
 * byte pieces. The header list ends with the barcode and the footer list ends with the paper cut,
 * and Bytes() starts with the first and ends with the second. Further cases cover the optional
 * address lines, text cleaning, the strict twelve-digit ticket number and the entry timestamp's
 * format.
 */
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "server/equipment/almitec/AlmitecTicket.h"

namespace almitec {
namespace {

// Sample data with every address field filled, giving an eleven-piece header; the cases below
// change single fields.
TAlmitecTicketEntrada Dados() {
  TAlmitecTicketEntrada d;
  d.nomeEmpresa = "ESTACIONAMENTO CENTRAL";
  d.cnpj = "12.345.678/0001-90";
  d.logradouro = "RUA DAS FLORES, 100";
  d.bairro = "CENTRO";
  d.cidade = "CURITIBA";
  d.uf = "PR";
  d.movimentoID = "4711";
  d.entrada = TDateTime::Encode(2024, 3, 7, 9, 5, 2);
  d.numeroTicket = "240307090502";
  return d;
}

TEST(AlmitecTicket, FullTicket_GoldenBytesPieceByPiece) {
  const TAlmitecTicketPecas t = AlmitecTicketEntrada(Dados());
  // After the centring and emphasis commands come blank lines, company, CNPJ, street, district,
  // city and state, movement ID and entry time. Then GS w, GS h and GS H set bar width, height and
  // text position, and GS k with format 0x43 and length 0x0C prints the twelve digits.
  const std::vector<QByteArray> cabecalho{
      QByteArray("\x1B\x61\x31"),
      QByteArray("\x1B\x45"),
      QByteArray("\n\n"),
      QByteArray("ESTACIONAMENTO CENTRAL\n"),
      QByteArray("CNPJ: 12.345.678/0001-90\n"),
      QByteArray("RUA DAS FLORES, 100\n"),
      QByteArray("CENTRO\n"),
      QByteArray("CURITIBA - PR\n"),
      QByteArray("  Tiket: 4711\n"),
      QByteArray("Entrada: 07/03/2024 - 09:05:02\n"),
      QByteArray::fromHex("1D7703 1D687F 1D4802 1D6B43 0C") + "240307090502\n",
  };
  // Signature lines, three double feeds, then GS V 0 cuts the paper.
  const std::vector<QByteArray> rodape{
      QByteArray("Sistema Zelvor\n"),
      QByteArray("Seja bem vindo\n"),
      QByteArray("\n\n"),
      QByteArray("\n\n"),
      QByteArray("\n\n"),
      QByteArray::fromHex("1D5600"),
  };
  EXPECT_EQ(t.cabecalho, cabecalho);
  EXPECT_EQ(t.rodape, rodape);
  // The emphasis command takes the next byte written (LF, bit 0 clear) as its parameter.
  EXPECT_TRUE(t.Bytes().startsWith(QByteArray("\x1B\x61\x31\x1B\x45\n\n", 7)));
  EXPECT_TRUE(t.Bytes().endsWith(QByteArray("Seja bem vindo\n\n\n\n\n\n\n\x1D\x56\x00", 24)));
}

TEST(AlmitecTicket, OptionalAddressLines) {
  struct Case {
    const char* name;
    const char* logradouro;
    const char* bairro;
    const char* cidade;
    const char* uf;
    std::vector<QByteArray> linhas;  // between the CNPJ line and the ticket line
  };
  const Case cases[] = {
      {"NoAddress", "", "", "", "", {}},
      {"OnlyState", "", "", "", "SP", {" - SP\n"}},
      {"OnlyCity", "", "", "SANTOS", "", {"SANTOS - \n"}},
      {"OnlyDistrict", "", "VILA", "", "", {"VILA\n"}},
      {"OnlyStreet", "AV. X", "", "", "", {"AV. X\n"}},
  };
  for (const Case& c : cases) {
    TAlmitecTicketEntrada d = Dados();
    d.logradouro = c.logradouro;
    d.bairro = c.bairro;
    d.cidade = c.cidade;
    d.uf = c.uf;
    const auto cab = AlmitecTicketEntrada(d).cabecalho;
    // Eight pieces are fixed. Street and district each add a line, and city and state share one
    // line that appears when either is set, keeping " - " even when one side is empty.
    ASSERT_EQ(cab.size(), 8u + c.linhas.size()) << c.name;
    EXPECT_EQ(cab[4], QByteArray("CNPJ: 12.345.678/0001-90\n")) << c.name;
    for (std::size_t i = 0; i < c.linhas.size(); ++i) EXPECT_EQ(cab[5 + i], c.linhas[i]) << c.name;
    EXPECT_EQ(cab[5 + c.linhas.size()], QByteArray("  Tiket: 4711\n")) << c.name;
  }
}

TEST(AlmitecTicket, CompanyTexts_AccentsDroppedAndControlBytesNeutralised) {
  TAlmitecTicketEntrada d = Dados();
  // Accents are dropped, a character with no plain form becomes '?', and control bytes become
  // spaces, as "A d B" shows for ESC and 0x05.
  d.nomeEmpresa = QString::fromUtf8("ESTACIONAMENTO SÃO JOÃO ÇA");
  d.bairro = QString(
      "A\x1B"
      "d\x05"
      "B");  // an ESC d n in the data must not feed the paper
  d.cidade = QString::fromUtf8("Maringá");
  d.uf = QString::fromUtf8("PR€");
  const auto cab = AlmitecTicketEntrada(d).cabecalho;
  EXPECT_EQ(cab[3], QByteArray("ESTACIONAMENTO SAO JOAO CA\n"));
  EXPECT_EQ(cab[6], QByteArray("A d B\n"));
  EXPECT_EQ(cab[7], QByteArray("Maringa - PR?\n"));
}

TEST(AlmitecTicket, TicketNumberNotTwelveDigits_IsRefused) {
  // Empty, eleven or thirteen digits, a letter and a leading space are all refused, so the number
  // must be exactly twelve decimal digits, matching the barcode's 0x0C length.
  for (const char* numero : {"", "24030709050", "2403070905021", "24030709050A", " 40307090502"}) {
    TAlmitecTicketEntrada d = Dados();
    d.numeroTicket = numero;
    EXPECT_THROW(AlmitecTicketEntrada(d), Exception) << numero;
  }
}

TEST(AlmitecTicket, EntryDateTime_MidnightAndLateHours) {
  TAlmitecTicketEntrada d = Dados();
  d.entrada = TDateTime::Encode(1999, 12, 31, 23, 59, 59);
  // Date and time are zero-padded as dd/MM/yyyy - hh:mm:ss on a 24-hour clock; with the full
  // address, index 9 is the entry line.
  EXPECT_EQ(AlmitecTicketEntrada(d).cabecalho[9], QByteArray("Entrada: 31/12/1999 - 23:59:59\n"));
  d.entrada = TDateTime::Encode(2025, 1, 1, 0, 0, 0);
  EXPECT_EQ(AlmitecTicketEntrada(d).cabecalho[9], QByteArray("Entrada: 01/01/2025 - 00:00:00\n"));
}

}  // namespace
}  // namespace almitec
