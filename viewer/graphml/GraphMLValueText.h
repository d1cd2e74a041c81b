#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include <ormel/Color.h>
#include <ormel/Coord.h>
#include <ormel/Iterator.h>
#include <ormel/Size.h>

// How the GraphML writer spells values and escapes text: numbers, colours,
// coordinates and sizes as the reader parses them back, and XML text that
// reads back as it was written.
namespace omx::viewer::graphml {

// The shortest text that reads back to the same float. The largest floats'
// shortest texts ("3.4028235e+38") lie beyond them, read as doubles, so
// those are written in full.
QString floatText(float value);
QString doubleText(double value);
// "#RRGGBBAA".
QString colorText(const Color& c);
// "x,y,z".
QString coordText(const Coord& c);
// Bends as "x,y,z;x,y,z;...".
QString bendsText(const std::vector<Coord>& bends);
// "w,h,d".
QString sizeText(const Size& s);
bool finite(const Coord& c);
bool finite(const Size& s);
bool isIntegerType(const QString& type);
bool isNumericType(const QString& type);
// A number as a key of that type writes it; false when an integer key
// cannot hold it.
bool numberText(double value, const QString& type, QString* text);
// The viewer's drawing properties, which the writer writes under their
// own keys.
bool isViewName(const QString& name);
// Names the reader takes for drawing data rather than for a property.
bool isReservedName(const QString& name);
// The first character that XML 1.0 cannot hold, as "U+XXXX at position N";
// empty when there is none.
QString unholdable(const QString& text);
// Text and attribute values escaped so that the reader gets them back as
// they are: a carriage return as a reference (a literal one would read as a
// line feed), whitespace in attributes too (it would read as spaces), and
// U+FEFF, which some decoders take for a byte-order mark.
void appendEscaped(QByteArray* out, const QString& text, bool attribute);
// UTF-8 decoded as it is: QString::fromUtf8 takes a leading U+FEFF for a
// byte-order mark and drops it, but in a value it is a character.
QString decodeKeepingMarks(const std::string& value);

// Every item of an iterator, which it takes and deletes.
template <typename T>
std::vector<T> items(Iterator<T>* it) {
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> result;
  while (owned->hasNext())
    result.push_back(owned->next());
  return result;
}

} // namespace omx::viewer::graphml
