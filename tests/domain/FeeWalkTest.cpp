#include <vector>

#include <gtest/gtest.h>

#include "domain/FeeWalk.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"

namespace {

FeeBand Band(const char* id, int startH, int startM, int endH, int endM, const char* price, bool tolerance = false,
             bool agreementForm = false) {
  FeeBand b;
  b.id = id;
  b.startMinute = startH * 60 + startM;
  b.endMinute = endH * 60 + endM;
  b.price = TMoney::Parse(price);
  b.tolerance = tolerance;
  b.agreementForm = agreementForm;
  return b;
}

// Table A: 15 free tolerance minutes, then 8.00 to the first hour, 12.00 to the third, 30.00 to the end
// of the day (a band that reaches midnight ends at 23:59). The bands add up to 1439 minutes.
const std::vector<FeeBand> kTableA = {
    Band("A1", 0, 0, 0, 15, "0.00", true),
    Band("A2", 0, 15, 1, 0, "8.00"),
    Band("A3", 1, 0, 3, 0, "12.00"),
    Band("A4", 3, 0, 23, 59, "30.00"),
};

// Table C: the first hour is owed by the agreement partner.
const std::vector<FeeBand> kTableC = {
    Band("C1", 0, 0, 1, 0, "5.00", false, true),
    Band("C2", 1, 0, 23, 59, "10.00"),
};

// Ends its day in an agreement band: a walk that runs out of bands takes no price for it.
const std::vector<FeeBand> kTableD = {
    Band("D1", 0, 0, 1, 0, "4.00"),
    Band("D2", 1, 0, 2, 0, "6.00", false, true),
};

// A band of 08:00 to 08:00:59 lasts 0 minutes: passed through without moving the walk on.
const std::vector<FeeBand> kZeroWidthLast = {
    Band("Z1", 0, 0, 1, 0, "5.00"),
    Band("Z2", 8, 0, 8, 0, "99.00"),
};

// A band whose end is earlier than its start takes minutes away.
const std::vector<FeeBand> kBackwards = {
    Band("X1", 0, 0, 1, 0, "5.00"),
    Band("X2", 1, 0, 0, 30, "7.00"),
    Band("X3", 2, 0, 3, 0, "9.00"),
};

// "Until midnight": the last band entered as ending at 00:00, so the bands add up to 0 minutes. A
// stay within the first band is priced there; a longer one reaches no band.
const std::vector<FeeBand> kUntilMidnight = {
    Band("M1", 0, 0, 1, 0, "5.00"),
    Band("M2", 1, 0, 0, 0, "10.00"),
};

struct WalkCase {
  const char* name;
  const std::vector<FeeBand>* bands;
  bool agreementTable;
  qint64 target;
  const char* fee;
  const char* share;
  qint64 walked;
  const char* bandId;
  bool reached;
  bool tolerance;
};

class FeeWalkCases : public testing::TestWithParam<WalkCase> {};

TEST_P(FeeWalkCases, PricesTheStay) {
  const WalkCase& c = GetParam();
  const FeeWalkResult r = WalkFeeBands(*c.bands, c.target, c.agreementTable);
  EXPECT_EQ(r.fee, TMoney::Parse(c.fee)) << r.fee.ToDecimalString().toStdString();
  EXPECT_EQ(r.share, TMoney::Parse(c.share)) << r.share.ToDecimalString().toStdString();
  EXPECT_EQ(r.walked, c.walked);
  EXPECT_EQ(r.bandId, QString(c.bandId));
  EXPECT_EQ(r.reached, c.reached);
  EXPECT_EQ(r.tolerance, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    FeeWalk, FeeWalkCases,
    testing::Values(
        // Nothing to charge: a stay under a second, or a negative target, walks nothing.
        WalkCase{"ZeroMinutes_WalksNothing", &kTableA, false, 0, "0", "0", 0, "", false, false},
        WalkCase{"NegativeTarget_WalksNothing", &kTableA, false, -5, "0", "0", 0, "", false, false},
        // A sub-minute stay counts as one minute: the tolerance band.
        WalkCase{"OneMinute_ToleranceBand", &kTableA, false, 1, "0", "0", 15, "A1", true, true},
        WalkCase{"TenMinutes_ToleranceBand", &kTableA, false, 10, "0.00", "0", 15, "A1", true, true},
        WalkCase{"EndOfBand_TieEndsInsideIt", &kTableA, false, 15, "0.00", "0", 15, "A1", true, true},
        WalkCase{"OnePastTolerance_NextBand", &kTableA, false, 16, "8.00", "0", 60, "A2", true, false},
        WalkCase{"EndOfThirdBand_ItsPrice", &kTableA, false, 180, "12.00", "0", 180, "A3", true, false},
        WalkCase{"ExactlyOneFullWalk_LastBand", &kTableA, false, 1439, "30.00", "0", 1439, "A4", true, false},
        // One minute past the last band: a full walk (its last price) and the first band again.
        WalkCase{"OnePastLastBand_FullWalkPlusFirst", &kTableA, false, 1440, "30.00", "0", 1454, "A1", true, true},
        // 26 hours, a stay across midnight: one full walk, then A1, A2, A3.
        WalkCase{"TwentySixHours_TwoWalks", &kTableA, false, 1560, "42.00", "0", 1619, "A3", true, false},
        WalkCase{"ExactlyTwoFullWalks_LastBandTwice", &kTableA, false, 2878, "60.00", "0", 2878, "A4", true, false},
        // 30 days: 30 full walks of 1439 minutes (43170) and A2 of the 31st walk.
        WalkCase{"ThirtyDays_ThirtyWalksAndABand", &kTableA, false, 43200, "908.00", "0", 43230, "A2", true, false},
        // Agreement tables split the price: the agreement band goes to the share.
        WalkCase{"Agreement_30Min_ShareOnly", &kTableC, true, 30, "0.00", "5.00", 60, "C1", true, false},
        WalkCase{"Agreement_90Min_FeeAndShare", &kTableC, true, 90, "10.00", "5.00", 1439, "C2", true, false},
        WalkCase{"AgreementKeyInPlainTable_Ignored", &kTableC, false, 30, "5.00", "0.00", 60, "C1", true, false},
        // A walk that runs out in an agreement band adds nothing; the share is not summed.
        WalkCase{"AgreementLastBand_RunOutAddsNothing", &kTableD, true, 150, "4.00", "6.00", 180, "D1", true, false},
        WalkCase{"ZeroWidthBand_LastVisitedPriceTaken", &kZeroWidthLast, false, 61, "104.00", "0", 120, "Z1", true,
                 false},
        WalkCase{"ZeroWidthBand_NotReachedWithinFirst", &kZeroWidthLast, false, 60, "5.00", "0", 60, "Z1", true, false},
        WalkCase{"BackwardsBand_TakesMinutesAway", &kBackwards, false, 70, "9.00", "0", 90, "X3", true, false},
        WalkCase{"BackwardsBand_BeforeIt", &kBackwards, false, 50, "5.00", "0", 60, "X1", true, false},
        WalkCase{"UntilMidnight_InsideFirstBand", &kUntilMidnight, false, 30, "5.00", "0", 60, "M1", true, false},
        WalkCase{"UntilMidnight_EndOfFirstBand", &kUntilMidnight, false, 60, "5.00", "0", 60, "M1", true, false}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(FeeWalkGuard, WalkThatReachesNothingAndAddsNoMinutes_RaisesInsteadOfLoopingForever) {
  const std::vector<FeeBand> zero = {Band("Z", 8, 0, 8, 0, "5.00")};
  // 60 minutes, then a band that takes 120 away: -60 in all.
  const std::vector<FeeBand> negative = {Band("N1", 0, 0, 1, 0, "5.00"), Band("N2", 2, 0, 0, 0, "1.00")};
  const std::vector<FeeBand> none;
  struct Case {
    const char* name;
    const std::vector<FeeBand>* bands;
    qint64 target;
    const char* error;  // empty when the stay is priced
  };
  const Case cases[] = {
      {"zero-minute band", &zero, 1, "somam 0 minutos: a permanência de 1 minutos"},
      {"no bands", &none, 10, "somam 0 minutos: a permanência de 10 minutos"},
      {"until midnight, past the first band", &kUntilMidnight, 61, "somam 0 minutos: a permanência de 61 minutos"},
      {"until midnight, a day", &kUntilMidnight, 1440, "somam 0 minutos: a permanência de 1440 minutos"},
      {"negative sum, past the first band", &negative, 61, "somam -60 minutos: a permanência de 61 minutos"},
      // Reached on the way: priced, although the bands add up to less than nothing.
      {"negative sum, inside the first band", &negative, 1, ""},
      // Nothing to walk: no error, nothing charged.
      {"zero-minute band, no stay", &zero, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.error == '\0') {
      EXPECT_EQ(WalkFeeBands(*c.bands, c.target, false).fee, c.target > 0 ? TMoney::Parse("5.00") : TMoney());
      continue;
    }
    try {
      WalkFeeBands(*c.bands, c.target, false);
      ADD_FAILURE() << "expected an error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(c.error)) << e.Message().toStdString();
    }
  }
}

TEST(FeeWalkDeadline, EndOfLastBandPaid_OrFixedTimeAfterPayment) {
  const TDateTime entry = TDateTime::Encode(2024, 3, 9, 23, 10, 20);
  const TDateTime reference = TDateTime::Encode(2024, 3, 11, 1, 40, 0);
  const auto text = [](TDateTime t) { return t.Format("dd/mm/yyyy hh:nn:ss").toStdString(); };
  // 1619 minutes: 1 day, 2 hours and 59 minutes after the entry, across midnight.
  EXPECT_EQ(text(FeeReleaseDeadline(entry, reference, 1619, false, 15)), "11/03/2024 02:09:20");
  EXPECT_EQ(text(FeeReleaseDeadline(entry, reference, 15, false, 15)), "09/03/2024 23:25:20");
  // Nothing walked: the vehicle may leave until its entry time.
  EXPECT_EQ(text(FeeReleaseDeadline(entry, reference, 0, false, 15)), "09/03/2024 23:10:20");
  // A fixed time after payment counts from the reference time, whatever was walked.
  EXPECT_EQ(text(FeeReleaseDeadline(entry, reference, 1619, true, 15)), "11/03/2024 01:55:00");
  EXPECT_EQ(text(FeeReleaseDeadline(entry, reference, 0, true, 0)), "11/03/2024 01:40:00");
}

TEST(FeeWalkBand, MinuteOfDay_IgnoresSeconds) {
  EXPECT_EQ(FeeBand::MinuteOfDay(TDateTime::FromTime(QTime(8, 0, 59))), 480);
  EXPECT_EQ(FeeBand::MinuteOfDay(TDateTime::FromTime(QTime(23, 59, 0))), 1439);
  EXPECT_EQ(FeeBand::MinuteOfDay(TDateTime()), 0);
}

}  // namespace
