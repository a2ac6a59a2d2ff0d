#include <gtest/gtest.h>

#include <limits>

#include "platform/Exception.h"
#include "server/equipment/henry/HenryCodigos.h"

using namespace henry;

namespace {
const TDateTime kRelogio = TDateTime::Encode(2024, 5, 12, 10, 20, 30);
}

TEST(DecisaoCodigos, NumberReadBecomesItsDecimalCode) {
  EXPECT_EQ(CodigoDoNumero("0000555"), "555");
  EXPECT_EQ(CodigoDoNumero("3000000001"), "3000000001");
  EXPECT_EQ(CodigoDoNumero("9223372036854775807"), "9223372036854775807");
  for (const char* bad : {"", "12a", "abc", "1 2", "99999999999999999999"}) {
    EXPECT_THROW(CodigoDoNumero(bad), EConvertError) << bad;
  }
}

TEST(DecisaoCodigos, ClockCodeIsYearMonthDayThenSecondsMinutesHours) {
  EXPECT_EQ(CodigoDaDataHora(kRelogio), "240512302010");
  EXPECT_EQ(CodigoDaDataHora(TDateTime::Encode(2031, 1, 2, 23, 4, 5)), "310102050423");
  EXPECT_EQ(CodigoDaDataHora(TDateTime::Encode(2024, 12, 31, 0, 0, 0)), "241231000000");
}

TEST(DecisaoCodigos, EntryTicketCodeByItsPrefix) {
  struct Case {
    const char* numero;
    const char* codigo;
  };
  const Case cases[] = {
      // "88": the whole number.
      {"880000001234", "880000001234"},
      {"88", "88"},
      // "00" and "90": characters 9 to 20, leading zeros dropped.
      {"00123456000000004321", "4321"},
      {"90123456123456789012", "123456789012"},
      {"00000000987654321098765", "987654321098"},
      {"90xxxxxx00000000000777", "7"},
      // Any other number: the controller's clock.
      {"12345", "240512302010"},
      {"08800000", "240512302010"},
      {"9", "240512302010"},
      {"", "240512302010"},
  };
  for (const auto& c : cases) EXPECT_EQ(CodigoTicketEntrada(c.numero, kRelogio), c.codigo) << c.numero;

  // The part that makes the code must be a number.
  EXPECT_THROW(CodigoTicketEntrada("88x", kRelogio), EConvertError);
  EXPECT_THROW(CodigoTicketEntrada("0012345", kRelogio), EConvertError);  // nothing from character 9 on
  EXPECT_THROW(CodigoTicketEntrada("90123456ABC", kRelogio), EConvertError);
}

TEST(DecisaoCodigos, ReaderMustBeOneOfTheTwoWithinTheControllersRange) {
  EXPECT_TRUE(LeitoraConfigurada(3, 3, 4));
  EXPECT_TRUE(LeitoraConfigurada(4, 3, 4));
  EXPECT_FALSE(LeitoraConfigurada(5, 3, 4));
  EXPECT_TRUE(LeitoraConfigurada(0, 0, 0));
  EXPECT_TRUE(LeitoraConfigurada(255, 255, 1));
  // Numbers the controller cannot report count as no reader, even when configured.
  EXPECT_FALSE(LeitoraConfigurada(256, 256, 256));
  EXPECT_FALSE(LeitoraConfigurada(-1, -1, 3));
}

TEST(DecisaoCodigos, ExitAcceptedUpToAndIncludingTheTolerance) {
  const TDateTime liberado = TDateTime::Encode(2024, 5, 12, 10, 0, 0);
  const TDateTime limite = TDateTime::Encode(2024, 5, 12, 10, 5, 0);
  EXPECT_TRUE(SaidaNoPrazo(liberado, 5, liberado));
  EXPECT_TRUE(SaidaNoPrazo(liberado, 5, limite));
  EXPECT_TRUE(SaidaNoPrazo(liberado, 5, limite.AddSeconds(-0.001)));
  EXPECT_FALSE(SaidaNoPrazo(liberado, 5, limite.AddSeconds(0.001)));
  EXPECT_FALSE(SaidaNoPrazo(liberado, 5, limite.AddSeconds(1)));
  // Without tolerance only up to the release time; a release in the future holds now.
  EXPECT_TRUE(SaidaNoPrazo(liberado, 0, liberado));
  EXPECT_FALSE(SaidaNoPrazo(liberado, 0, liberado.AddSeconds(1)));
  EXPECT_TRUE(SaidaNoPrazo(limite, 0, liberado));
  // Settings beyond any sense still give an answer.
  EXPECT_TRUE(SaidaNoPrazo(liberado, std::numeric_limits<qint64>::max(), limite));
  EXPECT_FALSE(SaidaNoPrazo(liberado, std::numeric_limits<qint64>::min(), liberado));
}
