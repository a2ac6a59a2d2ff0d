#include <gtest/gtest.h>

#include "platform/TextoMascara.h"
#include "tests/domain/QStringPrint.h"

namespace {

using namespace texto_mascara;

struct CasoMascara {
  const char* mascara;
  const char* digitado;  // what the customer typed
  const char* exibido;   // the edit's text
};

// A mask and what it shows while the customer types, then what the answer is once stripped.
const CasoMascara kCasos[] = {
    {"**/**", "", ""},
    {"**/**", "1", "1"},
    {"**/**", "12", "12"},  // the slash waits for a third character
    {"**/**", "123", "12/3"},
    {"**/**", "1234", "12/34"},
    {"**/**", "12345", "12/34"},  // beyond the mask nothing is laid in
    {"***.***.***-**", "12345678901", "123.456.789-01"},
    {"(**) ****", "11", "(11"},
    {"(**) ****", "113", "(11) 3"},
};

TEST(TextoMascara, LaysTypedCharactersIntoTheMask) {
  for (const CasoMascara& c : kCasos)
    EXPECT_EQ(AplicarMascara(c.digitado, c.mascara), QString(c.exibido)) << c.mascara << " " << c.digitado;
}

TEST(TextoMascara, StrippingTheShownTextGivesBackWhatWasTyped) {
  for (const CasoMascara& c : kCasos) {
    const QString esperado = QString(c.digitado).left(QString(c.mascara).count('*'));
    EXPECT_EQ(RemoverMascara(c.exibido, c.mascara), esperado) << c.mascara << " " << c.exibido;
  }
}

TEST(TextoMascara, StrippingKeepsCharactersThatDifferFromTheLiteral_AndDropsEqualOnes) {
  // A character typed where the mask has a literal stays when it differs from it: the edit holds
  // "123" for a moment before the change handler lays it into "12/3".
  EXPECT_EQ(RemoverMascara("123", "**/**"), "123");
  EXPECT_EQ(RemoverMascara("12/", "**/**"), "12");            // after a backspace over the 3
  EXPECT_EQ(RemoverMascara("  12/34\r\n", "**/**"), "1234");  // blanks and control characters trimmed
}

TEST(TextoMascara, TrimsControlCharactersAndBlanksAtBothEnds) {
  EXPECT_EQ(Aparar(QString("\x01 ab c\t\x1f")), "ab c");
  EXPECT_EQ(Aparar("   "), "");
}

TEST(TextoMascara, KeepsOnlyDigits) {
  EXPECT_EQ(SomenteDigitos("R$ 1.234,56"), "123456");
  EXPECT_EQ(SomenteDigitos("12,50"), "1250");
  EXPECT_EQ(SomenteDigitos("abc"), "");
}

}  // namespace
