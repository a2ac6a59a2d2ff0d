#include "platform/Money.h"

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"

namespace {
/// num/den rounded half away from zero; wide enough for any quotient of 64-bit amounts.
__int128 DivRoundHalfAway(__int128 num, __int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const __int128 half = den / 2;
  return num >= 0 ? (num + half) / den : -((-num + half) / den);
}

/// The units (ten-thousandths) that one step of the last of `decimals` digits holds.
int64_t UnitsPerStep(int decimals) {
  return decimals >= 4 ? 1 : (decimals == 3 ? 10 : decimals == 2 ? 100 : decimals == 1 ? 1000 : 10000);
}

/// Units inside the range (±INT64_MAX): the lowest int64 has no positive counterpart.
bool InRange(__int128 units) { return units <= INT64_MAX && units >= -static_cast<__int128>(INT64_MAX); }
}  // namespace

void TMoney::Overflow() { throw EConvertError(QStringLiteral("O resultado não cabe num valor monetário")); }

bool TMoney::TryFromDouble(double value, TMoney& out, int decimals) {
  // 2^63: every double strictly inside ±2^63 rounds to an int64 other than the lowest.
  constexpr double kLimit = 9223372036854775808.0;
  const int64_t unitsPerStep = UnitsPerStep(std::clamp(decimals, 0, 4));
  const double steps = std::round(value * static_cast<double>(kScale / unitsPerStep));
  if (!std::isfinite(steps) || steps >= kLimit || steps <= -kLimit) return false;
  const __int128 units = static_cast<__int128>(static_cast<int64_t>(steps)) * unitsPerStep;
  if (!InRange(units)) return false;
  out = TMoney(static_cast<int64_t>(units));
  return true;
}

TMoney TMoney::FromDouble(double value) {
  TMoney m;
  if (!TryFromDouble(value, m)) {
    throw EConvertError(QStringLiteral("%1 não cabe num valor monetário").arg(value, 0, 'g', 17));
  }
  return m;
}

bool TMoney::TryParse(const QString& input, TMoney& out, int decimals) {
  const QString text = input.trimmed();
  const int kept = std::clamp(decimals, 0, 4);
  int i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // The digits kept, as a whole number of the last kept decimal; the first digit dropped decides the
  // rounding, which is thus done once, on the text as typed.
  __int128 keptValue = 0;
  int digits = 0;
  int fracDigits = 0;
  bool roundUp = false;
  for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
    keptValue = keptValue * 10 + text[i].digitValue();
    if (keptValue > INT64_MAX) return false;
  }
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits, ++fracDigits) {
      if (fracDigits < kept)
        keptValue = keptValue * 10 + text[i].digitValue();
      else if (fracDigits == kept)
        roundUp = text[i].digitValue() >= 5;
    }
  }
  if (i != text.size() || digits == 0) return false;
  for (int d = std::min(fracDigits, kept); d < kept; ++d) keptValue *= 10;
  const __int128 units = (keptValue + (roundUp ? 1 : 0)) * UnitsPerStep(kept);
  if (!InRange(units)) return false;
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
  const __int128 units = DivRoundHalfAway(units_, step) * step;
  if (!InRange(units)) Overflow();
  return TMoney(static_cast<int64_t>(units));
}

TMoney TMoney::MulDiv(int64_t num, int64_t den) const {
  const __int128 units = DivRoundHalfAway(static_cast<__int128>(units_) * num, den);
  if (!InRange(units)) Overflow();
  return TMoney(static_cast<int64_t>(units));
}

QString TMoney::ToDecimalString(int decimals) const {
  const int64_t divisor = UnitsPerStep(decimals);
  const int64_t scaled = static_cast<int64_t>(DivRoundHalfAway(units_, divisor));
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
