#include "Timeline.h"

#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace omx::viewer {

namespace {

const QDate EPOCH_DAY(1970, 1, 1);
constexpr double SECONDS_PER_DAY = 86400.0;

bool parseNumber(const QString& text, double* moment) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value))
    return false;
  *moment = value;
  return true;
}

// A calendar date, as ISO 8601 writes it (2024-03-01).
bool parseDate(const QString& text, QDate* date) {
  static const QRegularExpression form("^\\d{4}-\\d{2}-\\d{2}$");
  if (!form.match(text).hasMatch())
    return false;
  *date = QDate::fromString(text, Qt::ISODate);
  return date->isValid();
}

// A date-time as ISO 8601 writes it, with seconds or not, a fraction of a
// second or not, and a zone (Z, +01:00) or none, which is UTC; a date alone
// is its midnight.
bool parseDateTime(const QString& text, double* moment) {
  QDate date;
  if (parseDate(text, &date)) {
    *moment = static_cast<double>(EPOCH_DAY.daysTo(date)) * SECONDS_PER_DAY;
    return true;
  }
  static const QRegularExpression form(
      "^(\\d{4}-\\d{2}-\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?(Z|[+-]\\d{2}:?\\d{2})?$");
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch() || !parseDate(match.captured(1), &date))
    return false;
  const int hours = match.captured(2).toInt();
  const int minutes = match.captured(3).toInt();
  const int seconds = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
  // 24:00:00 is the end of a day, as ISO 8601 allows; a leap second is not kept.
  if (minutes > 59 || seconds > 59 || hours > 24 || (hours == 24 && (minutes || seconds)))
    return false;
  // The fraction in whole nanoseconds: an exact integer, so that a moment
  // formats back to the digits it was read from.
  const QString fraction = match.captured(5);
  double nanoseconds = 0;
  if (!fraction.isEmpty()) {
    if (hours == 24 && fraction.count('0') != fraction.size())
      return false;
    nanoseconds = QString(fraction + QString(9 - fraction.size(), '0')).toDouble();
  }
  int offsetSeconds = 0;
  const QString zone = match.captured(6);
  if (zone.size() > 1) {
    QString digits = zone.mid(1);
    digits.remove(':');
    const int zoneHours = digits.left(2).toInt();
    const int zoneMinutes = digits.mid(2).toInt();
    if (zoneHours > 23 || zoneMinutes > 59)
      return false;
    offsetSeconds = (zoneHours * 60 + zoneMinutes) * 60 * (zone.front() == '-' ? -1 : 1);
  }
  const double wholeSeconds = static_cast<double>(EPOCH_DAY.daysTo(date)) * SECONDS_PER_DAY +
                              hours * 3600.0 + minutes * 60.0 + seconds - offsetSeconds;
  *moment = wholeSeconds + nanoseconds / 1e9;
  return true;
}

QString formatNumber(double moment) {
  return QString::number(moment, 'g', QLocale::FloatingPointShortest);
}

QString formatDate(double moment) {
  return EPOCH_DAY.addDays(static_cast<qint64>(std::floor(moment))).toString(Qt::ISODate);
}

// Whole seconds in UTC, then the fewest fraction digits (up to nine) that
// read back as the same moment.
QString formatDateTime(double moment) {
  const double whole = std::floor(moment);
  const QDateTime at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), Qt::UTC);
  QString text = at.toString("yyyy-MM-ddTHH:mm:ss");
  const double fraction = moment - whole;
  if (fraction > 0) {
    for (int digits = 1; digits <= 9; ++digits) {
      const double scale = std::pow(10.0, digits);
      double units = std::round(fraction * scale);
      if (units >= scale)
        break;
      QString tail = QString::number(static_cast<qint64>(units)).rightJustified(digits, '0');
      if (whole + units / scale == moment || digits == 9) {
        while (tail.endsWith('0'))
          tail.chop(1);
        if (!tail.isEmpty())
          text += '.' + tail;
        break;
      }
    }
  }
  return text + 'Z';
}

} // namespace

bool TimeAxis::parse(const QString& text, double* moment) const {
  switch (kind_) {
  case Number:
    return parseNumber(text, moment);
  case Date: {
    QDate date;
    if (!parseDate(text, &date))
      return false;
    *moment = static_cast<double>(EPOCH_DAY.daysTo(date));
    return true;
  }
  case DateTime:
    return parseDateTime(text, moment);
  }
  return false;
}

QString TimeAxis::format(double moment) const {
  switch (kind_) {
  case Number:
    return formatNumber(moment);
  case Date:
    return formatDate(moment);
  case DateTime:
    return formatDateTime(moment);
  }
  return QString();
}

bool TimeAxis::fromTimeformat(const QString& name, TimeAxis* axis) {
  if (name == "double" || name == "integer" || name == "long" || name == "float") {
    *axis = TimeAxis(Number);
  } else if (name == "date") {
    *axis = TimeAxis(Date);
  } else if (name == "dateTime" || name == "datetime") {
    *axis = TimeAxis(DateTime);
  } else {
    return false;
  }
  return true;
}

} // namespace omx::viewer
