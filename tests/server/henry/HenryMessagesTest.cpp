/*
 * Tests the Henry controller's text helpers with literal strings. They cover building command
 * texts, reading the return code from a reply, splitting delimited fields with quotes, parsing a
 * request into fields and classifying it as an access or passage event, and reading the device's
 * dates and numbers. Each case checks an exact result or that a given exception is thrown.
 */
#include <gtest/gtest.h>

#include "server/equipment/henry/HenryMessages.h"

using namespace henry;

TEST(HenryMessages, CommandTexts) {
  EXPECT_EQ(TextoLiberacao("07", 1), "07+REON+00+1]3]L I B E R A D O]1");
  EXPECT_EQ(TextoLiberacao("01", 6), "01+REON+00+6]3]L I B E R A D O]1");
  EXPECT_EQ(TextoMensagem("12", "Acesso negado", 1), "12+REON+00+30]3]Acesso negado]1");
  const QString clock = TextoDataHora(TDateTime::Encode(2024, 5, 2, 7, 8, 9));
  // Day comes before month and the year keeps two digits, so 2 May 2024 becomes "02/05/24".
  EXPECT_EQ(clock, "01+EH+00+02/05/24 07:08:09]00/00/00]00/00/00");
  // Both clock texts are 44 characters long, so a single-digit day or month is zero-padded and a
  // two-digit one adds no width.
  EXPECT_EQ(clock.size(), 44);
  EXPECT_EQ(TextoDataHora(TDateTime::Encode(2031, 12, 31, 23, 59, 58)).size(), 44);
}

TEST(HenryMessages, CodigoRetorno) {
  struct Case {
    const char* reply;
    int code;
  };
  // A blank or whitespace-only reply gives -1 instead of throwing. Otherwise the code is the third
  // field after trimming, with quotes removed and a sign allowed, so "01+REON+000+0]]" reads "000"
  // as 0.
  const Case cases[] = {
      {"", -1},
      {" \r\n\t ", -1},
      {"01+REON+00", 0},
      {"01+REON+000+0]]", 0},
      {"01+REON+12", 12},
      {"01+REON+10+texto qualquer", 10},
      {"01+REON+9", 9},
      {"  01+EH+000 \r\n", 0},
      {"01+REON+\"11\"+x", 11},
      // Blanks also separate fields: "01 REON" are two fields, so the third is "00".
      {"01 REON+00+5", 0},
      {"01+REON+-3", -3},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCodigoRetorno(c.reply), c.code) << c.reply;

  // A missing third field, a non-integer one, or one too large for the int result throws
  // EConvertError.
  for (const char* bad : {"01+REON", "abc", "01+REON+x1", "01+REON+ +", "01+REON+99999999999"}) {
    EXPECT_THROW(GetCodigoRetorno(bad), EConvertError) << bad;
  }
}

TEST(HenryMessages, DelimitedFields) {
  // An empty field between or after separators is kept. Blanks also split, but blanks beside a
  // separator add no empty field. Double quotes protect separators, and a doubled quote inside
  // stands for one quote.
  EXPECT_EQ(CamposDelimitados("a+b+c", '+'), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(CamposDelimitados("a++c", '+'), (QStringList{"a", "", "c"}));
  EXPECT_EQ(CamposDelimitados("a+", '+'), (QStringList{"a", ""}));
  EXPECT_EQ(CamposDelimitados("a b+c", '+'), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(CamposDelimitados("a + b", '+'), (QStringList{"a", "b"}));
  EXPECT_EQ(CamposDelimitados("\"x+y\"+\"q\"\"q\"", '+'), (QStringList{"x+y", "q\"q"}));
}

TEST(HenryMessages, RequestFields) {
  // Splitting on ']' gives "03+REON+000+0", "00012345", the date, "1", "0", "4" and "". Indice is
  // the first two characters and Tipo is the rest of the first field. The date is read day-first,
  // so 12/05 is 12 May, and Leitora comes from the sixth field.
  const THenryRequisicao r("03+REON+000+0]00012345]12/05/2024 10:20:30]1]0]4]");
  EXPECT_EQ(r.Indice(), "03");
  EXPECT_EQ(r.Tipo(), "+REON+000+0");
  EXPECT_TRUE(r.EhAcesso());
  EXPECT_TRUE(r.EhEvento());
  EXPECT_EQ(r.Numero(), "00012345");
  EXPECT_EQ(r.NumeroInt64(), 12345);
  EXPECT_EQ(r.DataHora(), TDateTime::Encode(2024, 5, 12, 10, 20, 30));
  EXPECT_EQ(r.Leitora(), 4);
  EXPECT_EQ(r.Campos().size(), 7);  // the trailing separator gives an empty last field
}

TEST(HenryMessages, EventOnlyWithTheFieldsTheDecisionReads) {
  struct Case {
    const char* text;
    bool access;
    bool passage;
  };
  // The digit after the status picks the kind: 0 is access and 1 is passage. A text counts as an
  // event only if it has fields up to the reader; the trailing ']' and a three-digit status are
  // optional.
  const Case cases[] = {
      {"01+REON+000+0]1]12/05/2024 10:20:30]1]0]3]", true, false},
      {"01+REON+00+0]1]12/05/2024 10:20:30]1]0]3", true, false},
      {"01+REON+000+1]1]12/05/2024 10:20:30]1]0]3]", false, true},
      // Replies to a command, whatever follows their code field: a controller may answer a release
      // with its index, "+REON+", a three-digit status and more of its own.
      {"01+REON+00", false, false},
      {"01+REON+12", false, false},
      {"01+REON+000+0]", false, false},
      {"01+REON+000+0]]", false, false},
      {"01+REON+000+1]3]L I B E R A D O]1", false, false},
      {"01+REON+000+0]1]12/05/2024 10:20:30]1]0", false, false},  // no reader field
      {"01+EH+000", false, false},
      {"", false, false},
      // The fields are there but the kind is none of the controller's events.
      {"01+REON+000+7]1]12/05/2024 10:20:30]1]0]3]", false, false},
  };
  for (const auto& c : cases) {
    const THenryRequisicao r(c.text);
    EXPECT_EQ(r.EhAcesso(), c.access) << c.text;
    EXPECT_EQ(r.EhPassagem(), c.passage) << c.text;
    EXPECT_EQ(r.EhEvento(), c.access || c.passage) << c.text;
  }
}

TEST(HenryMessages, RequestFieldErrorsRaise) {
  // A missing reader field raises Exception. A number with letters and an impossible date raise
  // EConvertError.
  const THenryRequisicao shortOne("01+REON+000+0]12a]99/99/2024 10:00:00");
  EXPECT_THROW(shortOne.Leitora(), Exception);  // no K[5]
  EXPECT_THROW(shortOne.NumeroInt64(), EConvertError);
  EXPECT_THROW(shortOne.DataHora(), EConvertError);
  EXPECT_THROW(THenryRequisicao("01+REON+000+0]1]x]1]0]A").Leitora(), EConvertError);
}

TEST(HenryMessages, DeviceTimeFormats) {
  // Single-digit parts and a two-digit year are accepted, and seconds or the whole time may be
  // left out. Year-first order, impossible dates, hour 24, trailing text and an empty string
  // throw.
  EXPECT_EQ(LerDataHoraEquipamento("1/2/24 3:04:05"), TDateTime::Encode(2024, 2, 1, 3, 4, 5));
  EXPECT_EQ(LerDataHoraEquipamento("01/02/2024"), TDateTime::Encode(2024, 2, 1));
  EXPECT_EQ(LerDataHoraEquipamento("29/02/2024 23:59"), TDateTime::Encode(2024, 2, 29, 23, 59));
  for (const char* bad : {"", "2024-02-01 10:00:00", "30/02/2024 10:00:00", "01/02/2024 24:00:00", "01/02/2024x"}) {
    EXPECT_THROW(LerDataHoraEquipamento(bad), EConvertError) << bad;
  }
}

TEST(HenryMessages, NumbersAsTheControllerSendsThem) {
  // Leading zeros and blanks are accepted, and values up to INT64_MAX parse. Trailing blanks,
  // decimals, hex and anything past INT64_MAX throw.
  EXPECT_EQ(TextoParaInt64("000123"), 123);
  EXPECT_EQ(TextoParaInt64("  42"), 42);
  EXPECT_EQ(TextoParaInt64("9223372036854775807"), 9223372036854775807LL);
  for (const char* bad : {"", "12 ", "1.5", "9223372036854775808", "0x10"}) {
    EXPECT_THROW(TextoParaInt64(bad), EConvertError) << bad;
  }
}
