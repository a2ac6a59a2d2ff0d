/*
 * Prices a stay by walking a table's hour bands in repeated passes. WalkFeeBands supplies the
 * total minutes walked, and FeeReleaseDeadline turns that total into the time the car must leave
 * by.
 */
#include "domain/FeeWalk.h"

#include "platform/Exception.h"

int FeeBand::MinuteOfDay(TDateTime time) {
  const QTime t = time.ToQTime();
  // Seconds are dropped, so 13:45:59 gives 13 × 60 + 45 = 825.
  return t.hour() * 60 + t.minute();
}

FeeWalkResult WalkFeeBands(const std::vector<FeeBand>& bands, qint64 target, bool agreementTable) {
  FeeWalkResult r;
  while (r.walked < target) {
    const qint64 walkStart = r.walked;
    TMoney passPrice;
    for (const FeeBand& band : bands) {
      r.walked += band.Duration();
      r.bandId = band.id;
      // Each band overwrites passPrice, so a pass charges only the last band it visited. Example:
      // with 60-minute bands at 5 and 8 and a target of 90, walked reaches 60 and then 120, and
      // the fee is 8.
      passPrice = band.price;
      if (agreementTable && band.agreementForm) {
        r.share = band.price;
        passPrice = TMoney();
      }
      if (r.walked >= target) {
        r.reached = true;
        r.tolerance = band.tolerance;
        break;
      }
    }
    // This guard stops a pass that neither reaches the target nor adds minutes; without it the
    // while loop would never end.
    if (!r.reached && r.walked <= walkStart) {
      throw Exception(QStringLiteral("As faixas ativas da tabela de preço somam %1 minutos: a permanência de %2 "
                                     "minutos não pode ser cobrada")
                          .arg(r.walked - walkStart)
                          .arg(target));
    }
    // The price is added even on the pass that reaches the target, so each pass, including the
    // last, adds exactly one price.
    r.fee += passPrice;
  }
  return r;
}

TDateTime FeeReleaseDeadline(TDateTime entry, TDateTime reference, qint64 walked, bool fixedAfterPayment,
                             int fixedMinutes) {
  if (fixedAfterPayment) return reference.AddMinutes(fixedMinutes);
  // Whole days plus the rest as a time of day, so the end of the band falls on an exact minute.
  const qint64 days = walked / 1440;
  const qint64 rest = walked % 1440;
  const TDateTime timeOfDay = TDateTime::FromTime(QTime(static_cast<int>(rest / 60), static_cast<int>(rest % 60)));
  return TDateTime(entry.Value() + static_cast<double>(days) + timeOfDay.Value());
}
