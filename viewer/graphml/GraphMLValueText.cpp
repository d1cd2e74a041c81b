#include "GraphMLValueText.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include <QLocale>
#include <QSet>

#include <ormel/GlGraphInputData.h>

#include "GraphMLNames.h"

namespace omx::viewer::graphml {

QString floatText(float value) {
  if (std::fabs(value) == FLT_MAX)
    return QString::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString doubleText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString colorText(const Color& c) {
  return QString("#%1%2%3%4")
      .arg(c.r, 2, 16, QChar('0'))
      .arg(c.g, 2, 16, QChar('0'))
      .arg(c.b, 2, 16, QChar('0'))
      .arg(c.a, 2, 16, QChar('0'))
      .toUpper();
}

QString coordText(const Coord& c) {
  return floatText(c.x) + ',' + floatText(c.y) + ',' + floatText(c.z);
}

QString bendsText(const std::vector<Coord>& bends) {
  QStringList points;
  for (const Coord& c : bends)
    points << coordText(c);
  return points.join(' ');
}

QString sizeText(const Size& s) {
  return floatText(s.width) + ',' + floatText(s.height) + ',' + floatText(s.depth);
}

bool finite(const Coord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

bool finite(const Size& s) {
  return std::isfinite(s.width) && std::isfinite(s.height) && std::isfinite(s.depth);
}

bool isIntegerType(const QString& type) {
  return type == QLatin1String("int") || type == QLatin1String("long");
}

bool isNumericType(const QString& type) {
  return isIntegerType(type) || type == QLatin1String("float") || type == QLatin1String("double");
}

bool numberText(double value, const QString& type, QString* text) {
  if (!isIntegerType(type)) {
    *text = doubleText(value);
    return std::isfinite(value);
  }
  if (value != std::floor(value) || std::fabs(value) >= 9.2e18)
    return false;
  *text = QString::number(static_cast<qlonglong>(value));
  return true;
}

bool isViewName(const QString& name) {
  return name == GlGraphInputData::LAYOUT_PROPERTY || name == GlGraphInputData::SIZE_PROPERTY ||
         name == GlGraphInputData::COLOR_PROPERTY || name == GlGraphInputData::LABEL_PROPERTY ||
         name == GlGraphInputData::ARROW_PROPERTY || name == GlGraphInputData::TEXTURE_PROPERTY ||
         name == GlGraphInputData::ANIMATION_FRAME_PROPERTY;
}

bool isReservedName(const QString& name) {
  static const QSet<QString> names = {GraphMLNames::X_KEY, GraphMLNames::Y_KEY, GraphMLNames::Z_KEY,
                                      GraphMLNames::WIDTH_KEY, GraphMLNames::HEIGHT_KEY,
                                      GraphMLNames::DEPTH_KEY, GraphMLNames::SIZE_KEY, GraphMLNames::RED_KEY,
                                      GraphMLNames::GREEN_KEY, GraphMLNames::BLUE_KEY};
  return names.contains(name) || name.startsWith(QLatin1String("view"));
}


QString unholdable(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      ++i;
      ok = true;
    }
    if (!ok)
      return QString("U+%1 at position %2")
          .arg(QString::number(static_cast<unsigned>(c), 16).toUpper().rightJustified(4, '0'))
          .arg(i + 1);
  }
  return QString();
}

void appendEscaped(QByteArray* out, const QString& text, bool attribute) {
  int from = 0;
  const auto flush = [&](int to) {
    if (to > from)
      out->append(QStringView(text).mid(from, to - from).toUtf8());
  };
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    const char* replacement = nullptr;
    switch (c) {
    case '&': replacement = "&amp;"; break;
    case '<': replacement = "&lt;"; break;
    case '>': replacement = "&gt;"; break;
    case '"': replacement = attribute ? "&quot;" : nullptr; break;
    case '\r': replacement = "&#13;"; break;
    case '\n': replacement = attribute ? "&#10;" : nullptr; break;
    case '\t': replacement = attribute ? "&#9;" : nullptr; break;
    case 0xFEFF: replacement = "&#65279;"; break;
    default: break;
    }
    if (!replacement)
      continue;
    flush(i);
    out->append(replacement);
    from = i + 1;
  }
  flush(text.size());
}

QString decodeKeepingMarks(const std::string& value) {
  static const std::string mark = "\xEF\xBB\xBF";
  std::size_t skip = 0;
  QString text;
  while (value.compare(skip, mark.size(), mark) == 0) {
    text += QChar(0xFEFF);
    skip += mark.size();
  }
  return text + QString::fromUtf8(value.data() + skip, static_cast<int>(value.size() - skip));
}

} // namespace omx::viewer::graphml
