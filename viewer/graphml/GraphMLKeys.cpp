/*
 * Turns each key declaration into a Key with a type, a domain, a role and a checked default, and
 * supplies the parsers for colours, bends and sides. startKey collects the attributes in
 * pendingKey_, and finishKey, once the element is complete, runs the checks and appends to keys_.
 * The role chosen there decides how checkValue tests a text and what the drawing code does with
 * it. keyIndex_, keysByName_ and textColumn_ all follow keys_, so they are changed only along with
 * it. Failures return false after a message, while notes let the read go on.
 */
#include "GraphMLKeys.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <utility>

#include <QRegularExpression>
#include <QStringList>

#include <ormel/GlGraphInputData.h>

#include "GraphMLNames.h"
#include "GraphMLParser.h"

namespace omx::viewer::graphml {
namespace {

// Serves both as message text and as the test for equal declarations, so whatever it leaves out is
// not compared. The id is left out because the two keys compared share it. The type shows only
// beside a name, as written: "int" and "integer" differ here.
QString describeKey(const Key& key) {
  QString text = QString("for=\"%1\"").arg(key.forText);
  if (!key.name.isEmpty())
    text += QString(" attr.name=\"%1\" attr.type=\"%2\"").arg(key.name, key.typeText);
  if (!key.yfilesType.isEmpty())
    text += QString(" yfiles.type=\"%1\"").arg(key.yfilesType);
  if (key.hasDefault)
    text += QString(" default '%1'").arg(key.defaultText);
  return text;
}

} // namespace

// Gives the standard spelling, so a key declared as "integer" appears as "int" in messages that
// use this.
QString typeName(KeyType type) {
  switch (type) {
  case KeyType::Boolean: return "boolean";
  case KeyType::Int: return "int";
  case KeyType::Long: return "long";
  case KeyType::Float: return "float";
  case KeyType::Double: return "double";
  case KeyType::String: return "string";
  }
  return QString();
}

bool parseType(const QString& text, KeyType* type) {
  // "integer" is what older Gephi writes for int.
  static const std::map<QString, KeyType> types = {
      {"boolean", KeyType::Boolean}, {"int", KeyType::Int},       {"integer", KeyType::Int},
      {"long", KeyType::Long},       {"float", KeyType::Float},   {"double", KeyType::Double},
      {"string", KeyType::String},
  };
  // The match is exact, including case and spaces. *type stays untouched when the name is unknown.
  const auto it = types.find(text);
  if (it == types.end())
    return false;
  *type = it->second;
  return true;
}

// A colour written "#RRGGBB" or "#RRGGBBAA", packed as 0xRRGGBBAA.
bool parseColor(const QString& text, double* packed) {
  const QString t = text.trimmed();
  // The lengths count the "#": 7 for three components and 9 with alpha.
  if (!t.startsWith('#') || (t.size() != 7 && t.size() != 9))
    return false;
  bool ok = false;
  quint32 value = t.mid(1).toUInt(&ok, 16);
  if (!ok)
    return false;
  // Without an alpha the colour is opaque: "#FF8000" becomes 0xFF8000FF. A double holds all 32
  // bits exactly, so colours can travel in the same number field as other values.
  if (t.size() == 7)
    value = (value << 8) | 0xFFu;
  *packed = static_cast<double>(value);
  return true;
}

// Expects a number as parseColor packs it. Each cast to eight bits drops the higher components, so
// 0xFF8000FF gives 255, 128, 0, 255.
Color unpackColor(double packed) {
  const auto value = static_cast<quint32>(packed);
  return Color{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Bends "x,y[,z] x,y[,z] ..."; false when the text is not that.
bool parseBends(const QString& text, std::vector<Coord>* bends) {
  // An empty text is valid and means no bends. When the result is false, the list may hold the
  // points read before the bad one.
  bends->clear();
  static const QRegularExpression spaces("\\s+");
  // White space separates points, so none may stand inside one: "1, 2" splits into "1," and "2"
  // and is refused.
  for (const QString& point : text.split(spaces, Qt::SkipEmptyParts)) {
    const QStringList parts = point.split(',');
    if (parts.size() < 2 || parts.size() > 3)
      return false;
    // A point of two numbers keeps z at 0.
    float c[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < parts.size(); ++i) {
      bool ok = false;
      const double v = parts[i].toDouble(&ok);
      // The range is tested as a double, before the value is narrowed to float.
      if (!ok || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return false;
      c[i] = static_cast<float>(v);
    }
    bends->push_back(Coord{c[0], c[1], c[2]});
  }
  return true;
}

// Rounds first and then clamps: 127.5 gives 128, -3 gives 0 and 300 gives 255.
std::uint8_t colorComponent(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}


// Names of the drawing properties that hold other types than the file's keys can.
bool isDrawingProperty(const QString& name) {
  using omx::GlGraphInputData;
  // assignRole asks this last, after the names it can read. What still matches is a layout or size
  // key with a numeric type.
  return name == GlGraphInputData::LAYOUT_PROPERTY || name == GlGraphInputData::SIZE_PROPERTY ||
         name == GlGraphInputData::COLOR_PROPERTY ||
         name == GlGraphInputData::ANIMATION_FRAME_PROPERTY;
}

// Sides "w[,h[,d]]", as viewSize values are written; a single number is a
// cube. False when the text is not that.
bool parseSides(const QString& text, Size* size) {
  // Only commas separate the sides, and spaces around a number are allowed, unlike in parseBends.
  // An empty text yields one empty part, which fails as a number below.
  const QStringList parts = text.trimmed().split(',');
  if (parts.isEmpty() || parts.size() > 3)
    return false;
  float c[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    const double v = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
      return false;
    c[i] = static_cast<float>(v);
  }
  // "5" means 5,5,5, but "5,2" leaves the depth at 0. *size is written only once all the parts are
  // good.
  if (parts.size() == 1)
    c[1] = c[2] = c[0];
  *size = Size{c[0], c[1], c[2]};
  return true;
}

// Only collects the attributes; nothing is judged until finishKey, because the default comes as a
// child element later.
bool Parser::startKey(const QXmlStreamAttributes& attributes) {
  pendingKey_ = Key();
  pendingKey_.line = line();
  pendingKey_.id = attributes.value("id").toString();
  pendingKey_.name = attributes.value("attr.name").toString();
  // A missing type reads as string and a missing domain as all. An attribute that is present but
  // empty is kept empty: such a type is then refused, and such a domain counts as neither nodes
  // nor edges.
  pendingKey_.typeText =
      attributes.hasAttribute("attr.type") ? attributes.value("attr.type").toString() : "string";
  pendingKey_.forText = attributes.hasAttribute("for") ? attributes.value("for").toString() : "all";
  pendingKey_.yfilesType = attributes.value("yfiles.type").toString();
  defaultText_.clear();
  pushChild(Kind::Key);
  return true;
}

bool Parser::finishKey() {
  // Taken out and reset at once, so no return below leaves an old key pending.
  Key key = std::move(pendingKey_);
  pendingKey_ = Key();
  if (key.id.isEmpty())
    return fail(key.line, "a <key> without an id");
  bool repeated = false;
  // Redeclarations are settled before anything else, so a repeated key gives no second note and
  // takes no second place in keys_.
  if (!checkRedeclaration(key, &repeated))
    return false;
  if (repeated)
    return true;
  // The type and domain come first because assignRole depends on both.
  if (!readTypeAndDomain(&key) || !assignRole(&key))
    return false;
  // Only keys that become ordinary properties of nodes or edges can share a column by name.
  // Drawing roles and values of the graph are left out.
  if ((key.role == Role::Metric || key.role == Role::Text) && key.domain != ForOther)
    joinNamedKeys(key);
  // The default passes the same check as a value of the key, and its number is kept for later.
  // Ignored keys skip this, so an odd default in them does no harm.
  if (key.hasDefault && key.role != Role::Ignored) {
    if (!checkValue(key, key.defaultText, key.defaultLine, &key.defaultNumber))
      return false;
  }
  // The size before the push is the index the key is about to get, so the two lines belong
  // together in this order.
  keyIndex_.insert(key.id, static_cast<int>(keys_.size()));
  keys_.push_back(std::move(key));
  return true;
}

// A key id declared before: *repeated when the declarations are alike,
// which is no error.
bool Parser::checkRedeclaration(const Key& key, bool* repeated) {
  const int keyLine = key.line;
  // The id is known only if an earlier key was accepted under it.
  const auto known = keyIndex_.constFind(key.id);
  if (known != keyIndex_.constEnd()) {
    // Cytoscape declares the key of a column once per table, all alike.
    const Key& first = keys_[known.value()];
    // The defaults are compared too: the same column declared with another default is an error,
    // not a repeat.
    if (describeKey(first) == describeKey(key))
      return *repeated = true;
    return fail(keyLine, QString("key id '%1' is declared twice, differently (line %2: %3; here: %4): "
                                 "give one of them another id")
                             .arg(key.id)
                             .arg(first.line)
                             .arg(describeKey(first), describeKey(key)));
  }
  return true;
}

bool Parser::readTypeAndDomain(Key* key) {
  if (!parseType(key->typeText, &key->type))
    return fail(key->line, QString("key '%1' has attr.type '%2'; expected boolean, int, long, "
                                   "float, double or string")
                               .arg(key->id, key->typeText));
  // Other targets, such as "graph" or "port", are valid. They share one domain that is never
  // drawn.
  if (key->forText == "node")
    key->domain = ForNodes;
  else if (key->forText == "edge")
    key->domain = ForEdges;
  else if (key->forText == "all")
    key->domain = ForNodes | ForEdges;
  else
    key->domain = ForOther;
  return true;
}

// What the key's values are used for, by its name and type.
bool Parser::assignRole(Key* keyPointer) {
  // The first branch that fits decides, so their order matters: domain, then missing name, then
  // the drawing names, and ordinary properties last.
  Key& key = *keyPointer;
  const int keyLine = key.line;
  using omx::GlGraphInputData;
  const QString& name = key.name;
  const bool numeric = isNumeric(key.type);
  // Reports a wrong type and passes the answer on. The type it suggests is the opposite of the one
  // declared: string for a number, double for a text.
  const auto mustBe = [&](bool ok, const QString& what) {
    if (!ok)
      fail(keyLine, QString("key '%1' is %2, but %3: declare it with attr.type=\"%4\"")
                        .arg(name, typeName(key.type), what, numeric ? "string" : "double"));
    return ok;
  };
  if (!name.isEmpty() && key.domain == ForOther) {
    // A value of the graph (or of another domain than nodes and edges)
    // draws nothing, whatever its name.
    key.role = numeric ? Role::Metric : Role::Text;
  } else if (name.isEmpty()) {
    // Keys without a name are drawing data of other programs (yEd's
    // graphics are read from the elements inside their <data>); any other
    // has no name that a property could take.
    key.role = Role::Ignored;
    // Keys with a yfiles.type are left out quietly, because having no name is normal for them. The
    // note is for the others that nodes or edges use.
    if (key.yfilesType.isEmpty() && (key.domain & (ForNodes | ForEdges)))
      note(keyLine, QString("key '%1' has no attr.name, so its values are left out: give it one")
                        .arg(key.id));
  } else if (name == GraphMLNames::X_KEY || name == GraphMLNames::Y_KEY || name == GraphMLNames::SIZE_KEY) {
    // These names must be numeric, or the read fails. The sides, z and colour channels below
    // instead fall through when they are text, and become ordinary text properties.
    if (!mustBe(numeric, name == GraphMLNames::SIZE_KEY ? "sizes are numbers" : "positions are numbers"))
      return false;
    key.role = name == GraphMLNames::X_KEY ? Role::X : name == GraphMLNames::Y_KEY ? Role::Y : Role::Size;
  } else if (numeric && name == GraphMLNames::Z_KEY) {
    key.role = Role::Z;
  } else if (numeric && (name == GraphMLNames::WIDTH_KEY || name == GraphMLNames::HEIGHT_KEY ||
                         name == GraphMLNames::DEPTH_KEY)) {
    key.role = name == GraphMLNames::WIDTH_KEY    ? Role::Width
               : name == GraphMLNames::HEIGHT_KEY ? Role::Height
                                                   : Role::Depth;
  } else if (numeric && (name == GraphMLNames::RED_KEY || name == GraphMLNames::GREEN_KEY || name == GraphMLNames::BLUE_KEY)) {
    // Gephi's colour, one component per key.
    key.role = name == GraphMLNames::RED_KEY ? Role::Red : name == GraphMLNames::GREEN_KEY ? Role::Green : Role::Blue;
  } else if (name == GlGraphInputData::TEXTURE_PROPERTY) {
    // Here the rule is reversed: a numeric type cannot hold a file name.
    if (!mustBe(!numeric, "textures are file names"))
      return false;
    key.role = Role::Texture;
  } else if (name == GlGraphInputData::COLOR_PROPERTY) {
    if (!mustBe(!numeric, "colours are written #RRGGBB or #RRGGBBAA"))
      return false;
    key.role = Role::Color;
  } else if (name == GlGraphInputData::LABEL_PROPERTY) {
    if (!mustBe(!numeric, "labels are text"))
      return false;
    key.role = Role::Text;
    // The role stays Text and only the rank marks the key as a label. setDrawingDefaults lets this
    // rank shut out the two lower ones.
    key.labelRank = LabelFromViewLabel;
  } else if (name == GlGraphInputData::ARROW_PROPERTY) {
    if (!mustBe(numeric, "arrowheads are 0 to 3"))
      return false;
    key.role = Role::Arrow;
  } else if (name == GlGraphInputData::ANIMATION_FRAME_PROPERTY) {
    if (!mustBe(numeric, "animation frames are whole numbers"))
      return false;
    key.role = Role::Frame;
  } else if (name == GlGraphInputData::LAYOUT_PROPERTY && !numeric) {
    // On nodes the position "x,y,z", on edges the bends.
    key.role = Role::Bends;
  } else if (name == GlGraphInputData::SIZE_PROPERTY && !numeric) {
    // A text of up to three sides, which parseSides reads.
    key.role = Role::Sizes;
  } else if (isDrawingProperty(name)) {
    // Reached by names the viewer draws from when the type does not fit. Such a key is dropped
    // with a note and does not fail.
    note(keyLine, QString("key '%1' is ignored: the viewer draws from a property of that name")
                      .arg(key.name));
    key.role = Role::Ignored;
  } else {
    key.role = numeric ? Role::Metric : Role::Text;
    // These columns serve as labels only where no view label key covers the domain. The names are
    // matched exactly, so "Label" gets no rank.
    if (!numeric && name == "label")
      key.labelRank = LabelFromLabel;
    else if (!numeric && name == "name")
      key.labelRank = LabelFromName;
  }
  return true;
}

// Keys of one name make one property: NetworkX declares one key per value
// type of an attribute, a node key and an edge key share a name.
void Parser::joinNamedKeys(const Key& key) {
  const int keyLine = key.line;
  const QString& name = key.name;
  const bool numeric = isNumeric(key.type);
  // A reference into the table, so the assignment below changes the entry itself. A new name
  // starts as not text.
  bool& text = textColumn_[name];
  const bool wasText = text;
  // One text key makes the whole column text, and later numeric keys do not change it back.
  text = text || !numeric;
  std::vector<int>& named = keysByName_[name];
  for (const int index : named) {
    const Key& other = keys_[static_cast<std::size_t>(index)];
    const bool sameDomain = (other.domain & key.domain) != 0;
    // A numeric node key and a numeric edge key of one name join without a note, which is the
    // common case. A shared domain or a mix of text and numbers is worth telling.
    if (sameDomain || isNumeric(other.type) != numeric || wasText != text) {
      note(keyLine, QString("key '%1' (%2) and key '%3' on line %4 (%5) both declare '%6'%7: read as "
                            "one %8 property")
                        .arg(key.id, key.typeText, other.id)
                        .arg(other.line)
                        .arg(other.typeText, name,
                             sameDomain ? QString(" for %1").arg(key.domain & other.domain & ForNodes
                                                                     ? "nodes"
                                                                     : "edges")
                                        : QString(),
                             text ? "string" : "double"));
      // One note for each new key is enough, even when it clashes with several earlier ones.
      break;
    }
  }
  // The index is a promise: finishKey has not pushed the key yet and must add it next, or the list
  // points to the wrong key.
  named.push_back(static_cast<int>(keys_.size()));
}

bool Parser::parseValue(const Key& key, const QString& text, int valueLine, double* number) {
  // Text has no number, so *number is left as the caller set it.
  if (!isNumeric(key.type))
    return true;
  const QString trimmed = text.trimmed();
  bool ok = false;
  // Whole number types are read strictly: "3.0" fails for an int key but passes for a double.
  if (key.type == KeyType::Int || key.type == KeyType::Long) {
    *number = static_cast<double>(trimmed.toLongLong(&ok));
    if (!ok)
      return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not an integer; declare the "
                                     "key as double or string if its values are not whole numbers")
                                 .arg(key.name, typeName(key.type), trimmed.left(80)));
    return true;
  }
  *number = trimmed.toDouble(&ok);
  if (!ok)
    return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not a number; declare the key "
                                   "as string if its values are text")
                               .arg(key.name, typeName(key.type), trimmed.left(80)));
  // Qt reads "inf" and "nan" as numbers, so they reach this test and are refused with a message of
  // their own.
  if (!std::isfinite(*number))
    return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not a finite number")
                               .arg(key.name, typeName(key.type), trimmed.left(80)));
  return true;
}

// parseValue, and what a drawing key's values must be besides.
bool Parser::checkValue(const Key& key, const QString& text, int valueLine, double* number) {
  // The type is checked first, so the tests below can rely on *number for numeric keys. Color,
  // Bends and Sizes keys are text and parse it themselves.
  if (!parseValue(key, text, valueLine, number))
    return false;
  if (isSingleRole(key.role) && std::fabs(*number) > FLT_MAX)
    return fail(valueLine, QString("key '%1' holds '%2', beyond what a position or a size can be "
                                   "(%3 at most)")
                               .arg(key.name, text.trimmed().left(80))
                               .arg(double(FLT_MAX), 0, 'g', 3));
  switch (key.role) {
  case Role::Color:
    // Fills *number with the packed colour, which the key's text type left unset above.
    if (!parseColor(text, number))
      return fail(valueLine, QString("key '%1' holds '%2', which is not a colour: write #RRGGBB or "
                                     "#RRGGBBAA")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  case Role::Arrow:
    // A key of type double may be used, so the four values are compared as numbers: "2.0" passes
    // and "1.5" does not.
    if (*number != 0.0 && *number != 1.0 && *number != 2.0 && *number != 3.0)
      return fail(valueLine, QString("key '%1' holds '%2'; arrowheads are 0 (none), 1 (at the target), "
                                     "2 (at the source) or 3 (both)")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  case Role::Frame:
    // Comparing with floor refuses fractions such as 2.5, and the limits make the later cast to
    // int exact.
    if (*number != std::floor(*number) || *number < INT_MIN || *number > INT_MAX)
      return fail(valueLine, QString("key '%1' holds '%2'; animation frames are whole numbers from %3 "
                                     "to %4")
                                 .arg(key.name, text.trimmed().left(80))
                                 .arg(INT_MIN)
                                 .arg(INT_MAX));
    return true;
  case Role::Bends: {
    // The points are parsed only to test them and then dropped. Whoever draws them parses the text
    // again and may count on success.
    std::vector<Coord> bends;
    if (!parseBends(text, &bends))
      return fail(valueLine, QString("key '%1' holds '%2'; node positions are written \"x,y,z\", edge "
                                     "bends \"x,y x,y ...\"")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  }
  case Role::Sizes: {
    // Tested and dropped in the same way; setDrawingDefaults reads the sides again from the text.
    Size sides;
    if (!parseSides(text, &sides))
      return fail(valueLine, QString("key '%1' holds '%2'; sizes are written \"width,height,depth\"")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  }
  // Other roles ask nothing beyond the type and the range tested above.
  default: return true;
  }
}

} // namespace omx::viewer::graphml
