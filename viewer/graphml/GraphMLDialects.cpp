// The drawing data that other programs write in their own vocabularies
// inside a node or an edge: yEd's graphics and Gephi's viz elements.
#include "GraphMLParser.h"

#include <cfloat>
#include <cmath>

#include <QRectF>
#include <QSizeF>

namespace omx::viewer::graphml {
namespace {

const QString YedNamespace = "http://www.yworks.com/xml/graphml";

} // namespace

// An element of another vocabulary inside a node or an edge: yEd's and
// Gephi's drawing data are read, anything else is passed over.
bool Parser::foreignElement(const Frame& parent) {
  // The parent's owner decides, not the parent's own kind: data that belongs to neither a node nor
  // an edge, or to something already passed over, is never read as drawing data.
  if (parent.ownerKind != Kind::Other) {
    if (xml_.namespaceUri() == YedNamespace)
      return drawingElement(parent);
    // The address is matched by a part of it, so namespaces that differ elsewhere but contain
    // "viz" are read alike.
    if (xml_.namespaceUri().contains(QLatin1String("viz")))
      return gephiElement(parent);
  }
  // The element still gets a frame of its own, as the two readers above also push one before they
  // look at the name.
  pushChild(Kind::Other);
  return true;
}

bool Parser::addDrawing(const Frame& frame, Role role, double number, const QString& text) {
  // Roles kept in single precision are held to the range of a float here, because a computed value
  // such as a centre was not checked in this form before.
  if (isSingleRole(role) && std::fabs(number) > FLT_MAX)
    return fail(line(), QString("<%1> gives %2, beyond what a position or a size can be (%3 at most)")
                            .arg(xml_.qualifiedName().toString())
                            .arg(number, 0, 'g', 6)
                            .arg(double(FLT_MAX), 0, 'g', 3));
  // The value is stored like one from a declared key, under a key made for the role and the
  // domain, so later steps need not know which vocabulary it came from. An owner of another kind
  // stores nothing and is no error.
  if (frame.ownerKind == Kind::Node) {
    nodes_[frame.owner].data.push_back({syntheticKey(role, ForNodes), line(), number, text});
  } else if (frame.ownerKind == Kind::Edge) {
    edges_[frame.owner].data.push_back({syntheticKey(role, ForEdges), line(), number, text});
  }
  return true;
}

bool Parser::attributeNumber(const QXmlStreamAttributes& attributes, const char* name, double* value,
                             bool* present) {
  if (present)
    *present = attributes.hasAttribute(name);
  // A missing attribute succeeds and leaves *value alone, so the caller's initial value is the
  // default. Callers that must tell "missing" from "zero" pass present.
  if (!attributes.hasAttribute(name))
    return true;
  const QString text = attributes.value(name).toString();
  bool ok = false;
  *value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(*value))
    return fail(line(), QString("<%1> has %2=\"%3\", which is not a finite number")
                            .arg(xml_.qualifiedName().toString(), name, text.left(80)));
  return true;
}

// yEd's graphics of a node or an edge: the first of each kind of element
// counts (a group's active realizer comes first).
bool Parser::drawingElement(const Frame& parent) {
  const QStringRef name = xml_.name();
  const QXmlStreamAttributes attributes = xml_.attributes();
  const bool onNode = parent.ownerKind == Kind::Node;
  pushChild(Kind::Other);
  if (onNode && name == QLatin1String("Geometry") && !data_.geometry) {
    // Set before the attributes are read, so a later Geometry of the same node is skipped whatever
    // this one holds.
    data_.geometry = true;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    // Sides or corners left out count as 0. With x="10" and width="30" the centre lies at 10 + 30
    // / 2 = 25.
    if (!attributeNumber(attributes, "x", &x) || !attributeNumber(attributes, "y", &y) ||
        !attributeNumber(attributes, "width", &width) || !attributeNumber(attributes, "height", &height))
      return false;
    // yEd places a node by its top-left corner; the viewer by its centre.
    return addDrawing(parent, Role::X, x + width / 2) && addDrawing(parent, Role::Y, y + height / 2) &&
           addDrawing(parent, Role::Width, width) && addDrawing(parent, Role::Height, height);
  }
  if (onNode && name == QLatin1String("Fill") && !data_.fill) {
    data_.fill = true;
    double packed = 0.0;
    // A transparent fill, or a colour that parseColor cannot read, records no colour and is no
    // error, so the node keeps the default.
    if (attributes.value("transparent") != QLatin1String("true") &&
        parseColor(attributes.value("color").toString(), &packed))
      return addDrawing(parent, Role::Color, packed);
    return true;
  }
  if (!onNode && name == QLatin1String("LineStyle") && !data_.line_) {
    data_.line_ = true;
    double width = 0.0;
    bool hasWidth = false;
    // A width that is no number stops the read, while an unreadable colour below is merely
    // skipped.
    if (!attributeNumber(attributes, "width", &width, &hasWidth))
      return false;
    double packed = 0.0;
    if (parseColor(attributes.value("color").toString(), &packed) && !addDrawing(parent, Role::Color, packed))
      return false;
    // Without a width nothing is recorded, since a size of 0 would replace the default one.
    return !hasWidth || addDrawing(parent, Role::Size, width);
  }
  if (!onNode && name == QLatin1String("Arrows") && !data_.arrows) {
    data_.arrows = true;
    const bool atSource = !attributes.value("source").isEmpty() && attributes.value("source") != QLatin1String("none");
    const bool atTarget = !attributes.value("target").isEmpty() && attributes.value("target") != QLatin1String("none");
    // Bit 1 is the target and bit 2 the source, the 0 to 3 that checkValue allows for arrow keys:
    // heads at both ends give 1 + 2 = 3. A 0 is recorded as well, as the file's explicit "none".
    return addDrawing(parent, Role::Arrow, (atTarget ? 1 : 0) + (atSource ? 2 : 0));
  }
  if (!onNode && name == QLatin1String("Path")) {
    // False at the first Path and true from the second on, which shuts out the points of later
    // paths.
    data_.pathDone = data_.path;
    data_.path = true;
    return true;
  }
  if (!onNode && name == QLatin1String("Point") && !data_.pathDone) {
    double x = 0.0, y = 0.0;
    if (!attributeNumber(attributes, "x", &x) || !attributeNumber(attributes, "y", &y))
      return false;
    // Points gather in the "x,y x,y" form that parseBends reads, which skips the trailing space.
    // Seventeen digits bring a double back unchanged.
    data_.bends += QString("%1,%2 ").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
    return true;
  }
  if (name == QLatin1String("NodeLabel") || name == QLatin1String("EdgeLabel")) {
    // The frame changed here is the one pushed above, so pushChild has to come first. The text is
    // emptied so that one label does not run into the next.
    stack_.back().kind = Kind::Label;
    data_.labelText.clear();
  }
  return true;
}

// Gephi's viz elements on a node or an edge.
bool Parser::gephiElement(const Frame& parent) {
  const QStringRef name = xml_.name();
  const QXmlStreamAttributes attributes = xml_.attributes();
  pushChild(Kind::Other);
  if (name == QLatin1String("color")) {
    // Missing components are black and fully opaque.
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
    if (!attributeNumber(attributes, "r", &r) || !attributeNumber(attributes, "g", &g) ||
        !attributeNumber(attributes, "b", &b) || !attributeNumber(attributes, "a", &a))
      return false;
    // Red, green and blue run from 0 to 255 but alpha from 0 to 1, so only alpha is scaled. For
    // r=255, g=128, b=0, a=0.5 the result is 0xFF800080, as 127.5 rounds to 128. The casts to
    // quint32 keep the shift by 24 out of the sign bit of an int.
    const quint32 packed = (quint32(colorComponent(r)) << 24) | (quint32(colorComponent(g)) << 16) |
                           (quint32(colorComponent(b)) << 8) | colorComponent(a * 255.0);
    return addDrawing(parent, Role::Color, packed);
  }
  if (name == QLatin1String("position") && parent.ownerKind == Kind::Node) {
    double x = 0.0, y = 0.0, z = 0.0;
    bool hasZ = false;
    if (!attributeNumber(attributes, "x", &x) || !attributeNumber(attributes, "y", &y) ||
        !attributeNumber(attributes, "z", &z, &hasZ))
      return false;
    // A depth is recorded only when the file gives one, so flat drawings get no z values.
    return addDrawing(parent, Role::X, x) && addDrawing(parent, Role::Y, y) &&
           (!hasZ || addDrawing(parent, Role::Z, z));
  }
  // The two names share one role, and the owner decides whether the value is stored for a node or
  // for an edge.
  if (name == QLatin1String("size") || name == QLatin1String("thickness")) {
    double value = 0.0;
    bool present = false;
    if (!attributeNumber(attributes, "value", &value, &present))
      return false;
    return !present || addDrawing(parent, Role::Size, value);
  }
  return true;
}

} // namespace omx::viewer::graphml
