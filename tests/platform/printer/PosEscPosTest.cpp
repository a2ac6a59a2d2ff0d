/*
 * Checks the ESC/POS rendering of tagged receipt text, the printer commands and the barcode
 * helpers against byte vectors written in a readable notation. Bytes turns that notation into raw
 * bytes, and Hex turns both sides into spaced hex strings, so a mismatch shows as readable text in
 * the failure message. The parameterised suite renders one tag sequence per case with a chosen
 * column count and puts in front the code-page selection that every render starts with. The
 * remaining tests cover a full receipt opening, the two layout switches, the drawer pulse, code
 * page 850 letters, EAN-13 and interleaved 2 of 5 data, and the tag parser's output.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "platform/printer/PosEscPos.h"
#include "platform/printer/PosTags.h"

namespace {

// "1B 74 02 'abc'": hex bytes and quoted ASCII text, so golden vectors read like the command list.
QByteArray Bytes(const char* golden) {
  // Reads left to right: spaces are skipped, text between quotes is copied as it stands, and
  // anything else is taken as two hex digits; "0A 'b'" gives the byte 0x0A followed by 'b'.
  QByteArray out;
  const QByteArray s(golden);
  for (qsizetype i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
    } else if (s[i] == '\'') {
      // The closing quote is searched from the character after the opening one, so an empty pair
      // '' adds nothing and the scan resumes after it.
      const qsizetype end = s.indexOf('\'', i + 1);
      out += s.mid(i + 1, end - i - 1);
      i = end + 1;
    } else {
      out += static_cast<char>(s.mid(i, 2).toInt(nullptr, 16));
      i += 2;
    }
  }
  return out;
}

// Comparing hex strings rather than byte arrays makes gtest print both sides as "1b 74 02 ..."
// when they differ.
std::string Hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

struct GoldenCase {
  const char* name;
  const char* text;
  const char* bytes;  // after the code-page selection 1B 74 02 that starts every text
  // Cases that draw a single line set a small width so the dashes stay short: 10 columns gives ten
  // dashes.
  int colunas = 48;
};

class EscPosGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(EscPosGolden, RendersTheTagAsTheseBytes) {
  const GoldenCase& c = GetParam();
  TPosLayout layout;
  layout.Colunas = c.colunas;
  // The code-page selection is added here for every case, so the "Empty" case expects exactly
  // those three bytes and nothing else.
  const QByteArray expected = Bytes("1B 74 02") + Bytes(c.bytes);
  EXPECT_EQ(Hex(PosRenderEscPos(QString::fromUtf8(c.text), layout)), Hex(expected));
}

// The case name becomes the test name, so each name must be unique and made only of letters,
// digits and underscores. Traced examples: with 5 columns "ab</linha_simples>x" finishes "ab" with
// 0A before the five dashes and their own 0A; bar width 9 and height 300 come out as 06 and FF,
// width 0 and height 0 as 02 and 01; "<inter>123</inter>" is sent as '0123' with the length byte
// 04, and a reset brings the default bar settings back after custom ones.
INSTANTIATE_TEST_SUITE_P(
    Tags, EscPosGolden,
    testing::Values(
        GoldenCase{"Empty", "", ""}, GoldenCase{"PlainText", "abc", "'abc'"},
        GoldenCase{"LineFeed", "abc</lf>", "'abc' 0A"},
        GoldenCase{"LineBreaksInTheTextAreLineFeeds", "a\r\nb\nc\rd", "'a' 0A 'b' 0A 'c' 0A 'd'"},
        GoldenCase{"ResetSelectsTheCodePageAgain", "</zera>", "1B 40 1B 74 02"},
        GoldenCase{"ResetFinishesALineThatHoldsText", "ab</zera>", "'ab' 0A 1B 40 1B 74 02"},
        GoldenCase{"AlignLeft", "</ae>x", "1B 61 00 'x'"}, GoldenCase{"Centre", "</ce>x</lf>", "1B 61 01 'x' 0A"},
        GoldenCase{"AlignRight", "</ad>x", "1B 61 02 'x'"},
        GoldenCase{"TagNamesIgnoreLetterCase", "</CE></Lf>", "1B 61 01 0A"},
        GoldenCase{"SingleLineIsAsWideAsTheColumns", "</Linha_Simples>", "'----------' 0A", 10},
        GoldenCase{"SingleLineStartsOnANewLine", "ab</linha_simples>x", "'ab' 0A '-----' 0A 'x'", 5},
        GoldenCase{"PartialCut", "</corte_parcial>", "1D 56 42 00"},
        GoldenCase{"FullCutFinishesTheLineFirst", "x</corte_total>", "'x' 0A 1D 56 41 00"},
        GoldenCase{"Ean13WithDefaultSettings", "<ean13>000000000123</ean13>",
                   "1D 48 02 1D 77 03 1D 68 A2 1D 6B 43 0C '000000000123'"},
        GoldenCase{"Ean13ShortIsFilledWithZeros", "<ean13>123</ean13>",
                   "1D 48 02 1D 77 03 1D 68 A2 1D 6B 43 0C '000000000123'"},
        GoldenCase{"Ean13WithItsCheckDigitSendsTheTwelveDataDigits", "<ean13>4006381333931</ean13>",
                   "1D 48 02 1D 77 03 1D 68 A2 1D 6B 43 0C '400638133393'"},
        GoldenCase{"Ean13WithAWrongCheckDigitIsPrintedAsText", "<ean13>4006381333932</ean13>", "'4006381333932' 0A"},
        GoldenCase{"Ean13WithLettersIsPrintedAsText", "<ean13>12AB</ean13>x", "'12AB' 0A 'x'"},
        GoldenCase{"EmptyBarcodePrintsNothing", "<ean13></ean13><inter> </inter>", ""},
        GoldenCase{"BarcodeStartsOnANewLine", "ab<inter>12</inter>",
                   "'ab' 0A 1D 48 02 1D 77 03 1D 68 A2 1D 6B 46 02 '12'"},
        GoldenCase{"ReceiptBarcodeSettings",
                   "<barra_mostrar>1</barra_mostrar><barra_largura>5</barra_largura><barra_altura>120</barra_altura>"
                   "</ce><inter>000000000123</inter></Linha_Simples>",
                   "1B 61 01 1D 48 02 1D 77 05 1D 68 78 1D 6B 46 0C '000000000123' '----' 0A", 4},
        GoldenCase{"InterleavedWithAnOddDigitCountGetsALeadingZero",
                   "<barra_mostrar>0</barra_mostrar><inter>123</inter>",
                   "1D 48 00 1D 77 03 1D 68 A2 1D 6B 46 04 '0123'"},
        GoldenCase{"BarSettingsAreBroughtIntoThePrintersRange",
                   "<barra_largura>9</barra_largura><barra_altura>300</barra_altura><inter>12</inter>"
                   "<barra_largura>0</barra_largura><barra_altura>0</barra_altura><inter>12</inter>",
                   "1D 48 02 1D 77 06 1D 68 FF 1D 6B 46 02 '12' 1D 48 02 1D 77 02 1D 68 01 1D 6B 46 02 '12'"},
        GoldenCase{"ASettingThatIsNotANumberIsIgnored", "<barra_altura>alta</barra_altura><inter>12</inter>",
                   "1D 48 02 1D 77 03 1D 68 A2 1D 6B 46 02 '12'"},
        GoldenCase{"ResetBringsBackTheDefaultBarSettings",
                   "<barra_mostrar>0</barra_mostrar><barra_altura>50</barra_altura></zera><inter>12</inter>",
                   "1B 40 1B 74 02 1D 48 02 1D 77 03 1D 68 A2 1D 6B 46 02 '12'"},
        GoldenCase{"UnknownTagsArePrintedAsWritten", "<b>x</b></negrito>", "'<b>x</b></negrito>'"},
        GoldenCase{"LessThanInTheTextStays", "R$ <5 e 3>2", "'R$ <5 e 3>2'"},
        GoldenCase{"BlockTagWithoutItsClosingTagIsText", "<ean13>123</lf>", "'<ean13>123' 0A"},
        GoldenCase{"OpeningFormOfALineFeedIsText", "<lf>", "'<lf>'"},
        GoldenCase{"ControlCharactersAreDropped", "a\x1B@b\tc\x1D", "'a@b c'"},
        GoldenCase{"PortugueseTextInCodePage850", "Não é Açúcar", "'N' C6 'o ' 82 ' A' 87 A3 'car'"},
        GoldenCase{"CharactersThePageLacksLoseTheirAccentOrBecomeAQuestionMark", "ẽ€😀", "'e' 3F 3F"}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// With 8 columns the single line is eight dashes. The leading </zera> has no text before it, so it
// gives only the reset and the code page again, and the </lf> after it gives a bare 0A.
TEST(EscPosRender, ReceiptOpening_GivesTheCommandsInOrder) {
  const QString text =
      "</zera></lf></ce>ESTACIONAMENTO</lf></ce>CNPJ: 1</lf></ae></Linha_Simples></ae>  Recibo Nr: 7</lf>"
      "</ae> </lf></corte_parcial>";
  TPosLayout layout;
  layout.Colunas = 8;
  EXPECT_EQ(Hex(PosRenderEscPos(text, layout)),
            Hex(Bytes("1B 74 02 1B 40 1B 74 02 0A 1B 61 01 'ESTACIONAMENTO' 0A 1B 61 01 'CNPJ: 1' 0A 1B 61 00"
                      " '--------' 0A 1B 61 00 '  Recibo Nr: 7' 0A 1B 61 00 ' ' 0A 1D 56 42 00")));
}

// With page encoding off, no code-page selection is sent at the start or after the reset, and ç
// goes out as its UTF-8 bytes.
TEST(EscPosRender, WithoutCodePage_SendsUtf8AndSelectsNoPage) {
  TPosLayout layout;
  layout.CodificarPagina = false;
  EXPECT_EQ(Hex(PosRenderEscPos("</zera>ç", layout)), Hex(Bytes("1B 40") + QString("ç").toUtf8()));
}

// With tag decoding off the tags are copied as text, but the code page is still selected and the
// trailing newline still becomes 0A.
TEST(EscPosRender, WithoutTagDecoding_PrintsTagsAsWritten) {
  TPosLayout layout;
  layout.DecodificarTags = false;
  EXPECT_EQ(Hex(PosRenderEscPos("</ce>x</lf>\n", layout)), Hex(Bytes("1B 74 02 '</ce>x</lf>' 0A")));
}

// Drawers 1 and 2 differ only in the third byte, 00 or 01; any other drawer number, zero and
// negatives included, throws.
TEST(EscPosCommands, DrawerPulsesPinTwoOrFive) {
  EXPECT_EQ(Hex(PosEscPosGaveta(1)), Hex(Bytes("1B 70 00 32 C8")));
  EXPECT_EQ(Hex(PosEscPosGaveta(2)), Hex(Bytes("1B 70 01 32 C8")));
  for (int gaveta : {0, 3, -1}) EXPECT_THROW(PosEscPosGaveta(gaveta), std::exception) << gaveta;
}

// Each of the 28 letters must become exactly one byte and none may fall back to '?'. The first
// four are áàâã; the thirteen lower-case letters come first, so index 13 starts the capitals ÁÀÂÃ.
TEST(EscPosCommands, EveryPortugueseLetterHasItsOwnByteInCodePage850) {
  const QString letters = "áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÜÇºª";
  const QByteArray bytes = PosEncodePC850(letters);
  ASSERT_EQ(bytes.size(), letters.size());
  EXPECT_EQ(bytes.indexOf('?'), -1);
  EXPECT_EQ(Hex(bytes.left(4)), Hex(Bytes("A0 85 83 C6")));
  EXPECT_EQ(Hex(bytes.mid(13, 4)), Hex(Bytes("B5 B7 B6 C7")));
}

// valid says whether the code can be printed as a barcode, data is what is sent to the printer,
// and readable is the text shown with it.
struct BarcodeCase {
  const char* input;
  bool valid;
  const char* data;
  const char* readable;
};

// Twelve digits get their EAN-13 check digit in the readable text: for "000000000123" the weighted
// sum is 1*3 + 2*1 + 3*3 = 14, so the check digit is 10 - 4 = 6. Blanks are trimmed and short
// input is padded with zeros. Thirteen digits with the right check digit send the first twelve. A
// wrong check digit, fourteen digits or a non-digit make it invalid, with empty data and the input
// as readable text.
TEST(Barcodes, Ean13DataAndCheckDigit) {
  for (const BarcodeCase& c : {
           BarcodeCase{"000000000123", true, "000000000123", "0000000001236"},
           BarcodeCase{" 123 ", true, "000000000123", "0000000001236"},
           BarcodeCase{"789100031550", true, "789100031550", "7891000315507"},
           BarcodeCase{"7891000315507", true, "789100031550", "7891000315507"},
           BarcodeCase{"7891000315500", false, "", "7891000315500"},
           BarcodeCase{"78910003155070", false, "", "78910003155070"},
           BarcodeCase{"12-3", false, "", "12-3"},
       }) {
    const TPosBarcode b = PosEan13(c.input);
    EXPECT_EQ(b.Valido, c.valid) << c.input;
    EXPECT_EQ(b.Dados, QString(c.data)) << c.input;
    EXPECT_EQ(b.Legivel, QString(c.readable)) << c.input;
  }
}

// An odd digit count gets a leading zero, so "1" becomes "01" and "123" becomes "0123". A blank
// inside the digits makes the code invalid. 253 digits grow to 254 and fit the one-byte length,
// while 255 would grow past it.
TEST(Barcodes, InterleavedTwoOfFiveTakesPairsOfDigits) {
  for (const BarcodeCase& c : {
           BarcodeCase{"1234", true, "1234", "1234"},
           BarcodeCase{"123", true, "0123", "0123"},
           BarcodeCase{"1", true, "01", "01"},
           BarcodeCase{"12 34", false, "", "12 34"},
       }) {
    const TPosBarcode b = PosInterleaved2de5(c.input);
    EXPECT_EQ(b.Valido, c.valid) << c.input;
    EXPECT_EQ(b.Dados, QString(c.data)) << c.input;
    EXPECT_EQ(b.Legivel, QString(c.readable)) << c.input;
  }
  EXPECT_TRUE(PosInterleaved2de5(QString(253, '1')).Valido) << "253 digits become 254 with the leading zero";
  EXPECT_FALSE(PosInterleaved2de5(QString(255, '1')).Valido) << "the length must fit GS k's one byte";
}

// Tag names match whatever their letter case. A block's content is kept as written, blanks
// included. An unknown tag such as <x> comes out as plain text.
TEST(TagParser, SplitsTextAndTagsAndKeepsBlockContents) {
  const std::vector<TPosTag> tags = PosParseTags("a</CE><Ean13> 12 </EAN13><x>");
  const std::vector<TPosTag> expected = {{TPosTagTipo::Texto, "a"},
                                         {TPosTagTipo::AlinharCentro, ""},
                                         {TPosTagTipo::Ean13, " 12 "},
                                         {TPosTagTipo::Texto, "<x>"}};
  EXPECT_EQ(tags, expected);
}

}  // namespace
