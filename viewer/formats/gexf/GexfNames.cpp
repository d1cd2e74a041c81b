/*
 * Converts times and timed values to and from the one-line text kept in graph properties. text()
 * and parse() handle a single time, parseList() a list of them, and timedText() and
 * parseTimedList() times with a value behind "=". The list parsers clear their output first and
 * stop at the first malformed entry, leaving the earlier ones in it.
 */
#include "GexfNames.h"

#include <QStringList>

namespace omx::viewer {

QString GexfNames::typeValue(bool forNodes, const QString& name) {
  return QString("gexf:type:%1:%2").arg(forNodes ? "node" : "edge", name);
}

QString GexfNames::idValue(bool forNodes, const QString& name) {
  return QString("gexf:id:%1:%2").arg(forNodes ? "node" : "edge", name);
}

QString GexfTime::text() const {
  if (timestamp)
    return start;
  return QString("%1%2,%3%4").arg(startOpen ? "(" : "[", start, end, endOpen ? ")" : "]");
}

bool GexfTime::parse(const QString& text, GexfTime* time) {
  *time = GexfTime();
  if (text.isEmpty())
    return false;
  const QChar first = text.front();
  if (first != '[' && first != '(') {
    if (text.contains(',') || text.contains(';') || text.contains(']') || text.contains(')'))
      return false;
    time->timestamp = true;
    time->start = text;
    return true;
  }
  const QChar last = text.back();
  const int comma = text.indexOf(',');
  if (text.size() < 3 || (last != ']' && last != ')') || comma < 0 || text.indexOf(',', comma + 1) >= 0)
    return false;
  time->startOpen = first == '(';
  time->endOpen = last == ')';
  time->start = text.mid(1, comma - 1);
  // In "[1,3]" the comma is at 2, so start is mid(1, 1) = "1" and end is mid(3, 5 - 2 - 2) = "3".
  time->end = text.mid(comma + 1, text.size() - comma - 2);
  return true;
}

bool GexfTime::parseList(const QString& text, std::vector<GexfTime>* times) {
  times->clear();
  if (text.isEmpty())
    return true;
  for (const QString& part : text.split(';')) {
    GexfTime time;
    if (!parse(part, &time))
      return false;
    times->push_back(time);
  }
  return true;
}

QString GexfTime::timedText(const GexfTime& time, const QString& value) {
  QString escaped = value;
  // Backslashes are doubled first; the other order would double the ones just put before
  // semicolons.
  escaped.replace('\\', "\\\\").replace(';', "\\;");
  return time.text() + '=' + escaped;
}

bool GexfTime::parseTimedList(const QString& text, std::vector<std::pair<GexfTime, QString>>* values) {
  values->clear();
  if (text.isEmpty())
    return true;
  int i = 0;
  const int n = text.size();
  // After a trailing ";" i equals n, the search for "=" fails and the list is refused.
  while (i <= n) {
    const int equals = text.indexOf('=', i);
    if (equals < 0)
      return false;
    GexfTime time;
    if (!parse(text.mid(i, equals - i), &time))
      return false;
    QString value;
    int k = equals + 1;
    for (; k < n && text[k] != ';'; ++k) {
      if (text[k] == '\\') {
        if (++k >= n)
          return false;
      }
      value += text[k];
    }
    values->emplace_back(time, value);
    if (k >= n)
      break;
    i = k + 1;
  }
  return true;
}

} // namespace omx::viewer
