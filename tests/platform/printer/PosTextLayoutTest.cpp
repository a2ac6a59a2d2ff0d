/*
 * Checks PosRenderTexto, which turns tagged receipt text into the plain lines the paper shows at a
 * given column width. Render builds a default TPosLayout and changes only its column count. Each
 * entry of the case table runs as its own test, named by its first field, at 10 columns unless the
 * case says otherwise. A whole receipt at 32 columns follows, and then the switch that turns tag
 * decoding off.
 */
#include <gtest/gtest.h>

#include <QString>

#include "platform/printer/PosTextLayout.h"

namespace {

QString Render(const QString& text, int colunas) {
  TPosLayout layout;
  layout.Colunas = colunas;
  return PosRenderTexto(text, layout);
}

// The name becomes the test's name; colunas is 10 unless a case sets it.
struct TextCase {
  const char* name;
  const char* text;
  const char* expected;
  int colunas = 10;
};

class TextLayout : public testing::TestWithParam<TextCase> {};

TEST_P(TextLayout, LaysOutTheTextAsThePaperShowsIt) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Render(QString::fromUtf8(c.text), c.colunas).toStdString(), std::string(c.expected));
}

// Worked at 10 columns: centred "abc" gets (10-3)/2 = 3 spaces, rounded down, and right-aligned it
// gets 10-3 = 7. The 12-letter line fills one line of 10, and its remaining "kl" is centred with 4
// spaces. An alignment set in mid-line applies from the next line, so "ab" and "cd" stay together
// on the left.
INSTANTIATE_TEST_SUITE_P(
    Tags, TextLayout,
    testing::Values(TextCase{"Empty", "", ""}, TextCase{"TextWithoutLineFeedEndsItsLine", "abc", "abc\n"},
                    TextCase{"EmptyLineFeeds", "</lf></lf>", "\n\n"},
                    TextCase{"CentredLine", "</ce>abcd</lf>", "   abcd\n"},
                    TextCase{"CentringRoundsDown", "</ce>abc</lf>", "   abc\n"},
                    TextCase{"RightAligned", "</ad>abc</lf>", "       abc\n"},
                    TextCase{"LeftAlignedKeepsItsBlanks", "</ae> </lf>", " \n"},
                    TextCase{"AlignmentSetMidLineTakesEffectOnTheNextLine", "ab</ce>cd</lf>ef</lf>", "abcd\n    ef\n"},
                    TextCase{"SingleLineIsAsWideAsTheColumns", "</ce></Linha_Simples>", "----------\n"},
                    TextCase{"SingleLineFinishesALineThatHoldsText", "ab</Linha_Simples></lf>", "ab\n----------\n\n"},
                    TextCase{"LongLinesContinueOnTheNextLine", "</ce>abcdefghijkl</lf>", "abcdefghij\n    kl\n"},
                    TextCase{"Ean13ShowsItsThirteenDigits", "</ce><ean13>123</ean13>", "   0000000001236\n", 20},
                    TextCase{"InterleavedShowsItsDigitsWithTheLeadingZero", "<inter>123</inter>", "0123\n"},
                    TextCase{"InvalidBarcodeShowsItsData", "<ean13>AB1</ean13>", "AB1\n"},
                    TextCase{"BarSettingsPrintNothing",
                             "<barra_mostrar>1</barra_mostrar><barra_altura>120</barra_altura>", ""},
                    TextCase{"ResetAndCutFinishTheLine", "a</zera>b</corte_parcial>c</corte_total>", "a\nb\nc\n"},
                    TextCase{"ResetAlignsLeft", "</ce></zera>ab</lf>", "ab\n"},
                    TextCase{"UnknownTagsStayText", "<b>x</b>", "<b>x</b>\n"},
                    TextCase{"AccentsStay", "</ce>Não</lf>", "   Não\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(TextLayoutReceipt, ReceiptLayout_ReadsAsPrinted) {
  const QString text =
      "</zera></lf></ce>ZELVOR PARK</lf></ce>CNPJ: 123</lf></ae></Linha_Simples>"
      "</ae>  Recibo Nr: 42</lf></ae>      Total: R$       8.50</lf></Linha_Simples></lf>"
      "<barra_mostrar>1</barra_mostrar><barra_largura>5</barra_largura><barra_altura>120</barra_altura>"
      "</ce><inter>000000000123</inter></Linha_Simples>"
      "</Linha_Simples>CARTAO\nVIA CLIENTE</Linha_Simples>"
      "</ce>VOLTE SEMPRE</lf></ae> </lf></corte_parcial>";
  // At 32 columns, "CARTAO" gets (32-6)/2 = 13 spaces and "VIA CLIENTE" gets (32-11)/2 = 10. The
  // newline character inside the text breaks the line just as </lf> does.
  const char* expected =
      "\n"
      "          ZELVOR PARK\n"
      "           CNPJ: 123\n"
      "--------------------------------\n"
      "  Recibo Nr: 42\n"
      "      Total: R$       8.50\n"
      "--------------------------------\n"
      "\n"
      "          000000000123\n"
      "--------------------------------\n"
      "--------------------------------\n"
      "             CARTAO\n"  // the centring set for the barcode still holds
      "          VIA CLIENTE\n"
      "--------------------------------\n"
      "          VOLTE SEMPRE\n"
      " \n";
  EXPECT_EQ(Render(text, 32).toStdString(), std::string(expected));
}

TEST(TextLayoutReceipt, WithoutTagDecoding_TagsAreText) {
  TPosLayout layout;
  layout.DecodificarTags = false;
  // With decoding off, tags stay as plain characters, and the text still ends its line.
  EXPECT_EQ(PosRenderTexto("</ce>x", layout).toStdString(), "</ce>x\n");
}

}  // namespace
