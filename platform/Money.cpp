#include "platform/Money.h"

#include <cmath>

#include "platform/Exception.h"

namespace {
int64_t DivRoundHalfAway(__int128 num, __int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const __int128 half = den / 2;
  const __int128 q = num >= 0 ? (num + half) / den : -((-num + half) / den);
  return static_cast<int64_t>(q);
}

/// The units (ten-thousandths) that one step of the last of `decimals` digits holds.
int64_t UnitsPerStep(int decimals) {
  return decimals >= 4 ? 1 : (decimals == 3 ? 10 : decimals == 2 ? 100 : decimals == 1 ? 1000 : 10000);
}
}  // namespace

bool TMoney::TryFromDouble(double value, TMoney& out) {
  // 2^63: every double strictly inside ±2^63 rounds to an int64 other than the lowest.
  constexpr double kLimit = 9223372036854775808.0;
  const double scaled = std::round(value * kScale);
  if (!std::isfinite(scaled) || scaled >= kLimit || scaled <= -kLimit) return false;
  out = TMoney(static_cast<int64_t>(scaled));
  return true;
}

TMoney TMoney::FromDouble(double value) {
  TMoney m;
  if (!TryFromDouble(value, m)) {
    throw EConvertError(QStringLiteral("%1 não cabe num valor monetário").arg(value, 0, 'g', 17));
  }
  return m;
}

bool TMoney::TryParse(const QString& input, TMoney& out) {
  const QString text = input.trimmed();
  if (text.isEmpty()) return false;
  int i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  __int128 whole = 0;
  int intDigits = 0;
  for (; i < text.size() && text[i].isDigit(); ++i, ++intDigits) {
    whole = whole * 10 + text[i].digitValue();
    if (whole > INT64_MAX / kScale) return false;
  }
  __int128 frac = 0;
  int fracDigits = 0;
  bool roundUp = false;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    for (; i < text.size() && text[i].isDigit(); ++i) {
      if (fracDigits < 4) {
        frac = frac * 10 + text[i].digitValue();
        ++fracDigits;
      } else if (fracDigits == 4) {
        roundUp = text[i].digitValue() >= 5;
        ++fracDigits;
      }
    }
    if (intDigits == 0 && fracDigits == 0) return false;
  }
  if (i != text.size() || (intDigits == 0 && fracDigits == 0)) return false;
  for (int d = std::min(fracDigits, 4); d < 4; ++d) frac *= 10;
  const __int128 units = whole * kScale + frac + (roundUp ? 1 : 0);
  if (units > INT64_MAX) return false;
  out = TMoney(static_cast<int64_t>(negative ? -units : units));
  return true;
}

TMoney TMoney::Parse(const QString& text) {
  TMoney m;
  if (!TryParse(text, m)) throw Exception(QStringLiteral("\"%1\" não é um valor válido").arg(text));
  return m;
}

TMoney TMoney::RoundedTo(int decimals) const {
  const int64_t step = UnitsPerStep(decimals);
  return TMoney(DivRoundHalfAway(units_, step) * step);
}

TMoney TMoney::MulDiv(int64_t num, int64_t den) const {
  return TMoney(DivRoundHalfAway(static_cast<__int128>(units_) * num, den));
}

QString TMoney::ToDecimalString(int decimals) const {
  const int64_t divisor = UnitsPerStep(decimals);
  const int64_t scaled = DivRoundHalfAway(units_, divisor);
  const int64_t unit = kScale / divisor;
  // Negated as unsigned: the lowest int64 has no positive counterpart.
  const uint64_t absScaled = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  QString s = QString::number(absScaled / unit);
  if (decimals > 0) s += '.' + QString::number(absScaled % unit).rightJustified(std::min(decimals, 4), '0');
  return scaled < 0 ? '-' + s : s;
}

QString FormatMoneyBR(TMoney value, int decimals) {
  const QString plain = value.ToDecimalString(decimals);
  const bool negative = plain.startsWith('-');
  const QString body = negative ? plain.mid(1) : plain;
  const int dot = body.indexOf('.');
  QString whole = dot < 0 ? body : body.left(dot);
  const QString frac = dot < 0 ? QString() : body.mid(dot + 1);
  for (int pos = whole.size() - 3; pos > 0; pos -= 3) whole.insert(pos, '.');
  QString result = frac.isEmpty() ? whole : whole + ',' + frac;
  return negative ? '-' + result : result;
}
