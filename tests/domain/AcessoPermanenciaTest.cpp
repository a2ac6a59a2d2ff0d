/*
 * Tests how an access record turns its entry and a later moment into a permanence of days, hours,
 * minutes, seconds and total minutes, and into words. Each case of the table sets the same moment
 * as both the calculation and the exit reference, so both permanences and both sets of date parts
 * must agree. Further tests check that setting an unchanged reference recomputes nothing, that the
 * release deadline yields parts but no permanence, and that the text and total value come from the
 * exit side.
 */
#include <gtest/gtest.h>

#include "domain/ZVRAcesso.h"
#include "tests/domain/QStringPrint.h"

namespace {

// Moments as "yyyy-MM-dd HH:mm:ss.zzz" texts: a case table is built before any test runs, when the
// date-time conversions may not be ready yet.
TDateTime At(const char* text) {
  return TDateTime::FromQDateTime(QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss.zzz"));
}

struct StayCase {
  const char* name;
  const char* entry;
  const char* until;
  quint16 days, hours, minutes, seconds;
  // Minutes to charge: 1590 for the day-and-a-half case is 26 h × 60 + 30, and a stay with only
  // seconds still counts 1.
  qint32 totalMinutes;
};

class ParkingStayCases : public testing::TestWithParam<StayCase> {};

TEST_P(ParkingStayCases, ReferenceAndExitGiveThePermanence) {
  const StayCase& c = GetParam();
  TZVRAcesso a;
  a.DhEntrada = At(c.entry);
  a.SetDhCalculo(At(c.until));
  a.SetDhSaida(At(c.until));
  // Both permanences are checked with the same expectations because both references were set to
  // the same moment.
  for (const TZVRPermanencia* p : {&a.PermanenciaCalculo(), &a.PermanenciaSaida()}) {
    EXPECT_EQ(p->Dias, c.days);
    EXPECT_EQ(p->Horas, c.hours);
    EXPECT_EQ(p->Minutos, c.minutes);
    EXPECT_EQ(p->Segundos, c.seconds);
    EXPECT_EQ(p->TotalMinutos, c.totalMinutes);
  }
  // The date parts come from the reference moment itself, not from the stay: the year and day of
  // the calculation and the hour and second of the exit.
  const QDateTime until = At(c.until).ToQDateTime();
  EXPECT_EQ(a.PartesCalculo().Ano, until.date().year());
  EXPECT_EQ(a.PartesCalculo().Dia, until.date().day());
  EXPECT_EQ(a.PartesSaida().Hora, until.time().hour());
  EXPECT_EQ(a.PartesSaida().Segundo, until.time().second());
}

INSTANTIATE_TEST_SUITE_P(
    ParkingStay, ParkingStayCases,
    testing::Values(
        // Seconds alone still count as one minute to charge.
        StayCase{"FortySeconds_OneMinute", "2024-01-10 10:00:00.000", "2024-01-10 10:00:40.000", 0, 0, 0, 40, 1},
        StayCase{"UnderASecond_NoMinute", "2024-01-10 10:00:00.000", "2024-01-10 10:00:00.400", 0, 0, 0, 0, 0},
        StayCase{"SecondsDropped", "2024-01-10 10:00:00.000", "2024-01-10 11:59:59.000", 0, 1, 59, 59, 119},
        StayCase{"AcrossMidnight", "2024-01-10 23:50:00.000", "2024-01-11 00:20:00.000", 0, 0, 30, 0, 30},
        StayCase{"OneDayTwoAndAHalfHours", "2024-01-10 23:00:00.000", "2024-01-12 01:30:00.000", 1, 2, 30, 0, 1590},
        StayCase{"ExactlyOneDay", "2024-02-28 08:00:00.000", "2024-02-29 08:00:00.000", 1, 0, 0, 0, 1440},
        // A moment before the entry counts by the size of the difference.
        StayCase{"BeforeEntry_SizeOfDifference", "2024-01-10 10:00:00.000", "2024-01-10 09:30:00.000", 0, 0, 30, 0,
                 30}),
    [](const testing::TestParamInfo<StayCase>& info) { return std::string(info.param.name); });

// A reference equal to the one already held is ignored, so a changed entry does not show until a
// different reference is set.
TEST(ParkingStay, SameReferenceAgain_RecomputesNothing) {
  TZVRAcesso a;
  a.SetDhCalculo(TDateTime());
  EXPECT_EQ(a.PartesCalculo().Ano, 0) << "0 on a new movement changes nothing";
  a.DhEntrada = TDateTime::Encode(2024, 1, 10, 10, 0, 0);
  const TDateTime ref = TDateTime::Encode(2024, 1, 10, 10, 30, 0);
  a.SetDhCalculo(ref);
  ASSERT_EQ(a.PermanenciaCalculo().TotalMinutos, 30);
  // With the entry moved an hour earlier, a recompute would give 90 minutes; 30 shows the old
  // permanence was kept.
  a.DhEntrada = TDateTime::Encode(2024, 1, 10, 9, 0, 0);
  a.SetDhCalculo(ref);
  EXPECT_EQ(a.PermanenciaCalculo().TotalMinutos, 30) << "the same value keeps the old permanence";
  a.SetDhLiberado(TDateTime::Encode(2024, 1, 10, 10, 45, 0));
  EXPECT_EQ(a.PartesLiberado().Minuto, 45);
  EXPECT_EQ(a.PermanenciaSaida().TotalMinutos, 0) << "the deadline computes no permanence";
}

struct TextCase {
  quint16 days, hours, minutes, seconds;
  const char* text;
};

class ParkingStayText : public testing::TestWithParam<TextCase> {};

// Parts that are zero are left out, and the last part joins with " e " when seconds follow: 1 d, 2
// hr, 5 min and 30 s read "1 d, 2 hr, 5 min e 30 segs".
TEST_P(ParkingStayText, Words) {
  const TextCase& c = GetParam();
  TZVRPermanencia p;
  p.Dias = c.days;
  p.Horas = c.hours;
  p.Minutos = c.minutes;
  p.Segundos = c.seconds;
  EXPECT_EQ(TZVRAcesso::TextoPermanencia(p).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(ParkingStay, ParkingStayText,
                         testing::Values(TextCase{1, 2, 5, 30, "1 d, 2 hr, 5 min e 30 segs"},
                                         TextCase{0, 3, 20, 0, "3 hr, 20 min"}, TextCase{0, 0, 0, 0, ""},
                                         TextCase{0, 0, 0, 30, "30 segs"}, TextCase{2, 0, 0, 0, "2 d"},
                                         TextCase{1, 0, 5, 0, "1 d, 5 min"}, TextCase{1, 4, 0, 0, "1 d, 4 hr"},
                                         // Seconds after days or hours alone are joined with " e ".
                                         TextCase{2, 0, 0, 5, "2 d e 5 segs"}, TextCase{0, 1, 0, 5, "1 hr e 5 segs"},
                                         TextCase{0, 0, 12, 0, "12 min"}));

// The calculation moment gives 1 minute, but the text uses the exit: 08:00 on the 10th to 10:05:30
// on the 11th is 1 d, 2 hr, 5 min and 30 s.
TEST(ParkingStay, PermanenceTextAndTotal_FromTheExit) {
  TZVRAcesso a;
  a.DhEntrada = TDateTime::Encode(2024, 1, 10, 8, 0, 0);
  a.SetDhCalculo(TDateTime::Encode(2024, 1, 10, 8, 1, 0));
  a.SetDhSaida(TDateTime::Encode(2024, 1, 11, 10, 5, 30));
  QString texto;
  a.GetPermanenciaTexto(texto);
  EXPECT_EQ(texto.toStdString(), "1 d, 2 hr, 5 min e 30 segs");
  // The total adds the value and the agreement value: 8.5 + 5.0 = 13.5.
  a.Valor = 8.5;
  a.ValorConvenio = 5.0;
  EXPECT_DOUBLE_EQ(a.GetValorTotal(), 13.5);
}

}  // namespace
