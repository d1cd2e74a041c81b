#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include <ormel/Color.h>
#include <ormel/Coord.h>
#include <ormel/Size.h>

// The reader's view of a GraphML file's keys and values: what each key is
// used for, the records of every element until the graph is built, and the
// forms in which drawing values are written. Private to the reader.
namespace omx::viewer::graphml {

enum class KeyType { Boolean, Int, Long, Float, Double, String };

// What the values of a key are used for.
enum class Role {
  Metric, Text, X, Y, Z, Size, Width, Height, Depth, Red, Green, Blue, Color, Arrow, Frame,
  Label, Bends, Sizes, Texture, Ignored
};

constexpr unsigned ForNodes = 1;
constexpr unsigned ForEdges = 2;
constexpr unsigned ForOther = 4; // the graph, the document, ports

// The label sources, weakest first: an element shows its strongest one.
constexpr int LabelFromName = 1;
constexpr int LabelFromLabel = 2;
constexpr int LabelFromGraphics = 3;
constexpr int LabelFromViewLabel = 4;

struct Key {
  QString id;
  QString name;
  QString typeText;
  QString forText;
  QString yfilesType;
  KeyType type = KeyType::String;
  Role role = Role::Text;
  unsigned domain = 0;
  unsigned usedElsewhere = 0; // domains it was used for against its declaration
  bool notedOnElements = false; // a key of another domain met on a node or an edge
  int labelRank = 0;
  bool synthetic = false; // drawing data of yEd or Gephi, not a declared key
  int line = 0;
  bool hasDefault = false;
  double defaultNumber = 0.0;
  QString defaultText;
  int defaultLine = 0;
};

// One per value of every element until the graph is built: the two ints
// side by side keep it at 24 bytes.
struct Datum {
  int key;
  int line;
  double number;
  QString text;
};

struct NodeRecord {
  QString id;
  int line;
  std::vector<Datum> data;
};

// Each end is the index in nodes_ of a node declared before the edge (as
// nearly every file has it), else -1 - k for the k-th id of laterEnds_,
// looked up when the whole file is read: no copy of the id per edge.
struct EdgeRecord {
  int source;
  int target;
  int line;
  bool directed;
  std::vector<Datum> data;
  QString id; // empty when the file gives none
};

// Roles whose values are kept in single precision (positions and sizes).
inline bool isSingleRole(Role role) {
  return role == Role::X || role == Role::Y || role == Role::Z || role == Role::Size ||
         role == Role::Width || role == Role::Height || role == Role::Depth;
}

inline bool isNumeric(KeyType type) {
  return type != KeyType::String && type != KeyType::Boolean;
}

// The type's name as attr.type writes it.
QString typeName(KeyType type);
// False when the text names no GraphML type.
bool parseType(const QString& text, KeyType* type);
// A colour written "#RRGGBB" or "#RRGGBBAA", packed as 0xRRGGBBAA.
bool parseColor(const QString& text, double* packed);
Color unpackColor(double packed);
// Bends "x,y[,z] x,y[,z] ..."; false when the text is not that.
bool parseBends(const QString& text, std::vector<Coord>* bends);
// Sides "w[,h[,d]]", as viewSize values are written; a single number is a
// cube. False when the text is not that.
bool parseSides(const QString& text, Size* size);
// A colour channel given as a number, rounded and clamped to 0..255.
std::uint8_t colorComponent(double value);
// Names of the drawing properties that hold other types than the file's keys can.
bool isDrawingProperty(const QString& name);

// A size key's value: a cube of that side.
inline Size cubeOf(double side) {
  const float f = static_cast<float>(side);
  return Size{f, f, f};
}
// The size with the side of a width, height or depth key set to value.
inline Size withSide(Size s, Role role, double value) {
  const float f = static_cast<float>(value);
  if (role == Role::Width)
    s.width = f;
  else if (role == Role::Height)
    s.height = f;
  else
    s.depth = f;
  return s;
}
// The colour with the channel of an r, g or b key set to value.
inline Color withChannel(Color c, Role role, double value) {
  const std::uint8_t v = colorComponent(value);
  if (role == Role::Red)
    c.r = v;
  else if (role == Role::Green)
    c.g = v;
  else
    c.b = v;
  return c;
}

} // namespace omx::viewer::graphml
