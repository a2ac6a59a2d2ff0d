#include "platform/sql/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "platform/Exception.h"

namespace SqlValue {

namespace {
bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString FormatDouble(double d) { return QLocale::c().toString(d, 'g', 15); }
}  // namespace

QString ToString(const QVariant& v) {
  if (IsNull(v)) return QString();
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FormatDouble(v.toDouble());
    case QMetaType::QDateTime:
      return v.toDateTime().toString("dd/MM/yyyy HH:mm:ss");
    case QMetaType::QDate:
      return v.toDate().toString("dd/MM/yyyy");
    case QMetaType::QTime:
      return v.toTime().toString("HH:mm:ss");
    case QMetaType::Bool:
      return v.toBool() ? "True" : "False";
    case QMetaType::QString:
      return v.toString();
    default:
      return v.toString();
  }
}

qint64 ToInt64(const QVariant& v) {
  if (IsNull(v)) return 0;
  bool ok = false;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return static_cast<qint64>(v.toDouble());
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      qint64 n = s.toLongLong(&ok);
      if (ok) return n;
      TMoney m;
      if (TMoney::TryParse(s, m)) return m.Raw() / TMoney::kScale;
      throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value").arg(s));
    }
    default: {
      qint64 n = v.toLongLong(&ok);
      if (!ok) throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value").arg(v.toString()));
      return n;
    }
  }
}

double ToDouble(const QVariant& v) {
  if (IsNull(v)) return 0.0;
  bool ok = false;
  if (v.typeId() == QMetaType::QString) {
    QString s = v.toString().trimmed();
    double d = QLocale::c().toDouble(s.replace(',', '.'), &ok);
    if (!ok) throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value").arg(v.toString()));
    return d;
  }
  double d = v.toDouble(&ok);
  if (!ok) throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value").arg(v.toString()));
  return d;
}

bool ToBool(const QVariant& v) {
  if (IsNull(v)) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    return s == "1" || s == "true" || s == "t" || s == "y" || s == "s";
  }
  return v.toBool();
}

TDateTime ToDateTime(const QVariant& v) {
  if (IsNull(v)) return TDateTime();
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return TDateTime::FromQDateTime(v.toDateTime());
    case QMetaType::QDate:
      return TDateTime::FromDate(v.toDate());
    case QMetaType::QTime:
      return TDateTime::FromTime(v.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
      return TDateTime(v.toDouble());
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      if (s.isEmpty()) return TDateTime();
      QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss.zzz");
      if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, "yyyy-MM-dd");
        if (d.isValid()) return TDateTime::FromDate(d);
        QTime t = QTime::fromString(s, "HH:mm:ss");
        if (!t.isValid()) t = QTime::fromString(s, "HH:mm:ss.zzz");
        if (t.isValid()) return TDateTime::FromTime(t);
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid date-time value").arg(s));
      }
      return TDateTime::FromQDateTime(dt);
    }
    default:
      throw EDatabaseError(QStringLiteral("\"%1\" is not a valid date-time value").arg(v.toString()));
  }
}

TMoney ToMoney(const QVariant& v) {
  if (IsNull(v)) return TMoney();
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return TMoney::FromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return TMoney::FromRaw(v.toLongLong() * TMoney::kScale);
    default: {
      TMoney m;
      if (!TMoney::TryParse(v.toString(), m))
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid money value").arg(v.toString()));
      return m;
    }
  }
}

QVariant FromDateTime(const TDateTime& dt) { return QVariant(dt.ToQDateTime()); }

QVariant FromMoney(const TMoney& m) { return QVariant(m.ToDecimalString(4)); }

}  // namespace SqlValue
