#pragma once

#include <vector>

#include <QString>

#include "platform/DateTime.h"
#include "platform/Money.h"

/// The receipt form of an agreement: a band carrying it is paid by the agreement partner.
inline const QString kFormaRecebimentoConvenio = QStringLiteral("i000000000000000000000002");

/// One active hour band of a price table, as the fee walk sees it.
struct FeeBand {
  QString id;
  /// Hour x 60 + minute of the band's start and end (seconds ignored).
  int startMinute = 0;
  int endMinute = 0;
  TMoney price;
  bool tolerance = false;
  /// The band's price is owed by the agreement partner (counts only in an agreement table).
  bool agreementForm = false;

  /// Minutes the band covers; an end not later than the start adds nothing or takes minutes away.
  int Duration() const { return endMinute - startMinute; }
  static int MinuteOfDay(TDateTime time);
};

/// What pricing a stay over the bands gives.
struct FeeWalkResult {
  /// One price per walk: the band reached, or the last band for a walk that ran out.
  TMoney fee;
  /// The price of the last agreement band visited (agreement tables only).
  TMoney share;
  /// Minutes of all the bands walked through.
  qint64 walked = 0;
  /// The last band visited; empty when nothing was walked.
  QString bandId;
  /// A band was reached (the stay was longer than 0 minutes); then `tolerance` is its flag.
  bool reached = false;
  bool tolerance = false;
};

/// Walks the bands, in the order given, again and again until the minutes walked reach `target`,
/// taking one price per walk. A target of 0 or below walks nothing. Bands may add up to 0 minutes or
/// less (a last band entered as ending at 00:00, "until midnight"): a stay reached on the way is
/// priced as usual. Throws Exception when a whole walk through the bands neither reaches the target
/// nor adds any minutes: every walk after it would end the same way.
FeeWalkResult WalkFeeBands(const std::vector<FeeBand>& bands, qint64 target, bool agreementTable);

/// The release deadline after paying: the reference time plus the fixed minutes when the table gives
/// a fixed time after payment; otherwise the entry time plus the minutes walked (the end of the last
/// band paid).
TDateTime FeeReleaseDeadline(TDateTime entry, TDateTime reference, qint64 walked, bool fixedAfterPayment,
                             int fixedMinutes);
