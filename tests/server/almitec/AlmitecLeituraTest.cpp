#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "server/equipment/almitec/AlmitecLeitura.h"

namespace almitec {
namespace {

TEST(AlmitecLeitura, CardReads_FilteredThenFirstTenAsHexadecimal) {
  struct Caso {
    QByteArray lido;
    const char* filtrado;
    const char* cartao;  // nullptr: not a number, the pass's error handler takes it
  };
  const Caso casos[] = {
      {"00000001F4\r", "00000001F4", "500"},
      {"00000001F4AB\r", "00000001F4AB", "500"},  // only the first ten count
      {"0000V0001F4\r", "00000001F4", "500"},     // "V" dropped before the ten are taken
      {"0000000-1F4\n", "00000001F4", "500"},     // so is anything but letters and digits
      {"00000001f4\x03", "00000001f4", "500"},
      {"FFFFFFFFFF\r", "FFFFFFFFFF", "1099511627775"},
      {"zZvV01\r", "01", "1"},
      {"5", "", nullptr},  // a single byte yields no character
      {"", "", nullptr},
      {"GHIJ\r", "GHIJ", nullptr},        // kept, but not hexadecimal
      {"00000001F4", "00000001F", "31"},  // the last byte is the terminator, whatever it is
  };
  for (const Caso& c : casos) {
    const QString filtrado = FiltrarLeitura(c.lido);
    EXPECT_EQ(filtrado, c.filtrado) << c.lido.toStdString();
    if (c.cartao != nullptr) {
      EXPECT_EQ(HexParaDecimal(filtrado.left(10)), c.cartao) << c.lido.toStdString();
    } else {
      EXPECT_THROW(HexParaDecimal(filtrado.left(10)), Exception) << c.lido.toStdString();
    }
  }
}

TEST(AlmitecLeitura, HexParaDecimal_OnlyBareHexadecimalDigits) {
  EXPECT_EQ(HexParaDecimal("7FFFFFFFFFFFFFFF"), "9223372036854775807");
  EXPECT_EQ(HexParaDecimal("0"), "0");
  for (const char* ruim : {"", " 1", "1 ", "-1", "+1", "0x1", "8000000000000000", "1G"}) {
    EXPECT_THROW(HexParaDecimal(ruim), Exception) << ruim;
  }
}

}  // namespace
}  // namespace almitec
