// The viewer's drawing properties, each under its own key. Where the file
// gave such a key for a domain, elements it left out keep being left out
// while their value is the default.

#include <algorithm>
#include <climits>
#include <type_traits>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GraphMLSaveDocument.h"

namespace omx::viewer::graphml {
namespace {

// UINT_MAX stands for the property's default in the text functions.
template <typename P>
auto valueOf(const P* p, bool forNodes, unsigned id) {
  return id == UINT_MAX ? (forNodes ? p->getNodeDefaultValue() : p->getEdgeDefaultValue())
                        : (forNodes ? p->getNodeValue(node(id)) : p->getEdgeValue(edge(id)));
}

template <typename P>
std::function<bool(bool, unsigned)> isDefault(const P* p) {
  return [p](bool forNodes, unsigned id) {
    return forNodes ? p->getNodeValue(node(id)) == p->getNodeDefaultValue()
                    : p->getEdgeValue(edge(id)) == p->getEdgeDefaultValue();
  };
}

} // namespace

template <typename P>
bool SaveDocument::freshDefault(const P* p, bool forNodes) const {
  auto* fresh = fresh_->getLocalProperty<P>(p->getName());
  return forNodes ? fresh->getNodeDefaultValue() == p->getNodeDefaultValue()
                  : fresh->getEdgeDefaultValue() == p->getEdgeDefaultValue();
}

const GraphMLSchema::Column* SaveDocument::givenColumn(const char* name, bool forNodes) const {
  if (!schema_)
    return nullptr;
  for (const GraphMLSchema::Column& column : schema_->columns)
    if (!column.drawing && column.forNodes == forNodes && column.name == QLatin1String(name))
      return &column;
  return nullptr;
}

bool SaveDocument::addViewKeys(const char* name, const char* type, bool onNodes, const ViewText& text,
                               const std::function<bool(bool, unsigned)>& atDefault,
                               const std::function<bool(bool)>& isFreshDefault) {
  std::function<bool(unsigned, QString*, QString*)> perDomain[2];
  QString defaults[2];
  bool allDefault[2] = {true, true};
  // A key the file gave without a default stays without one: elements it
  // left out would otherwise take the default as their value.
  bool hasDefault[2] = {true, true};
  for (int domain = 0; domain < 2; ++domain) {
    const bool forNodes = domain == 0;
    if (forNodes && !onNodes)
      continue;
    QString problem;
    if (!text(forNodes, UINT_MAX, &defaults[domain], &problem))
      return fail(QString("the %1 default of %2 %3").arg(forNodes ? "node" : "edge", name, problem));
    const GraphMLSchema::Column* given = givenColumn(name, forNodes);
    if (given)
      hasDefault[domain] = std::any_of(given->variants.begin(), given->variants.end(),
                                       [](const GraphMLSchema::Variant& v) { return v.hasDefault; });
    const unsigned known = schema_ ? (forNodes ? schema_->nodes : schema_->edges) : 0;
    if (forNodes)
      allDefault[0] = isFreshDefault(true) &&
                      std::all_of(nodes_.begin(), nodes_.end(), [&](node n) { return atDefault(true, n.id); });
    else
      allDefault[1] = isFreshDefault(false) &&
                      std::all_of(edges_.begin(), edges_.end(), [&](edge e) { return atDefault(false, e.id); });
    perDomain[domain] = [text, atDefault, given, known, forNodes](unsigned id, QString* out, QString* why) {
      if (given && id < known && given->variant(id) == GraphMLSchema::Absent && atDefault(forNodes, id))
        return false;
      text(forNodes, id, out, why);
      return true;
    };
  }
  addBothDomains(name, type, defaults[0], defaults[1], allDefault[0], allDefault[1], perDomain[0], perDomain[1],
                 hasDefault[0], hasDefault[1]);
  return true;
}

bool SaveDocument::planViewProperties() {
  return planLayoutKeys() && planSizeKeys() && planColorKeys() && planIntegerKeys() && planStringKeys();
}

bool SaveDocument::planLayoutKeys() {
  const auto* p = dynamic_cast<const LayoutProperty*>(graph_->getProperty(GlGraphInputData::LAYOUT_PROPERTY));
  if (!p)
    return true;
  const auto textOf = [p](bool forNodes, unsigned id, QString* text, QString* why) {
    bool ok = true;
    if (forNodes) {
      const Coord& c = id == UINT_MAX ? p->getNodeDefaultValue() : p->getNodeValue(node(id));
      ok = finite(c);
      *text = coordText(c);
    } else {
      const std::vector<Coord>& bends = id == UINT_MAX ? p->getEdgeDefaultValue() : p->getEdgeValue(edge(id));
      ok = std::all_of(bends.begin(), bends.end(), [](const Coord& c) { return finite(c); });
      *text = bendsText(bends);
    }
    if (!ok)
      *why = QString("holds '%1', which is not finite").arg(text->left(80));
    return ok;
  };
  return addViewKeys(GlGraphInputData::LAYOUT_PROPERTY, "string", true, textOf, isDefault(p),
                     [this, p](bool forNodes) { return freshDefault(p, forNodes); });
}

bool SaveDocument::planSizeKeys() {
  const auto* p = dynamic_cast<const SizeProperty*>(graph_->getProperty(GlGraphInputData::SIZE_PROPERTY));
  if (!p)
    return true;
  const auto textOf = [p](bool forNodes, unsigned id, QString* text, QString* why) {
    const Size& s = valueOf(p, forNodes, id);
    *text = sizeText(s);
    if (!finite(s))
      *why = QString("holds '%1', which is not finite").arg(*text);
    return finite(s);
  };
  return addViewKeys(GlGraphInputData::SIZE_PROPERTY, "string", true, textOf, isDefault(p),
                     [this, p](bool forNodes) { return freshDefault(p, forNodes); });
}

bool SaveDocument::planColorKeys() {
  const auto* p = dynamic_cast<const ColorProperty*>(graph_->getProperty(GlGraphInputData::COLOR_PROPERTY));
  if (!p)
    return true;
  const auto textOf = [p](bool forNodes, unsigned id, QString* text, QString*) {
    *text = colorText(valueOf(p, forNodes, id));
    return true;
  };
  return addViewKeys(GlGraphInputData::COLOR_PROPERTY, "string", true, textOf, isDefault(p),
                     [this, p](bool forNodes) { return freshDefault(p, forNodes); });
}

bool SaveDocument::planIntegerKeys() {
  for (const char* name : {GlGraphInputData::ARROW_PROPERTY, GlGraphInputData::ANIMATION_FRAME_PROPERTY}) {
    const auto* p = dynamic_cast<const IntegerProperty*>(graph_->getProperty(name));
    if (!p)
      continue;
    // Arrowheads are read on edges only.
    const bool arrows = name == std::string(GlGraphInputData::ARROW_PROPERTY);
    const auto textOf = [p, arrows](bool forNodes, unsigned id, QString* text, QString* why) {
      const int value = valueOf(p, forNodes, id);
      *text = QString::number(value);
      if (arrows && (value < 0 || value > 3))
        *why = QString("holds %1; arrowheads are 0 (none), 1 (at the target), 2 (at the source) or 3 (both)")
                   .arg(value);
      return why->isEmpty();
    };
    if (!addViewKeys(name, "int", !arrows, textOf, isDefault(p),
                     [this, p](bool forNodes) { return freshDefault(p, forNodes); }))
      return false;
  }
  return true;
}

bool SaveDocument::planStringKeys() {
  for (const char* name : {GlGraphInputData::LABEL_PROPERTY, GlGraphInputData::TEXTURE_PROPERTY}) {
    const auto* p = dynamic_cast<const StringProperty*>(graph_->getProperty(name));
    if (!p)
      continue;
    const bool texture = name == std::string(GlGraphInputData::TEXTURE_PROPERTY);
    const auto textOf = [this, p, texture](bool forNodes, unsigned id, QString* text, QString* why) {
      const std::string& value = valueOf(p, forNodes, id);
      return texture ? textureName(value, text, why) : stringText(value, text, why);
    };
    // The labels of a domain without a viewLabel key would come from a
    // label or name key: both domains are written.
    const std::function<bool(bool)> fresh =
        texture ? std::function<bool(bool)>([this, p](bool forNodes) { return freshDefault(p, forNodes); })
                : std::function<bool(bool)>([](bool) { return false; });
    if (!addViewKeys(name, "string", true, textOf, isDefault(p), fresh))
      return false;
  }
  return true;
}

} // namespace omx::viewer::graphml
