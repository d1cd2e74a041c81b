#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <ormel/Edge.h>
#include <ormel/Graph.h>
#include <ormel/Node.h>

#include "GraphMLSchema.h"
#include "GraphMLValueText.h"

class QIODevice;

// The GraphML writer's work on one graph: which keys the file gets, the
// element ids, and the elements written under those keys.
namespace omx::viewer::graphml {

// One <key> and how each element's value under it is written.
struct KeyPlan {
  QString name;
  bool forNodes = true;
  QString type;
  bool hasDefault = false;
  QString defaultText;
  // Whether element id has a value under this key, in *text; a failure
  // sets *why.
  std::function<bool(unsigned id, QString* text, QString* why)> value;
};

// The save of one graph: the keys planned first, then the elements.
class SaveDocument {
public:
  SaveDocument(const Graph* graph, const GraphMLSchema* schema, const QString& fileName);
  bool write(QIODevice* device, QString* problem);

private:
  bool fail(const QString& why) {
    if (problem_.isEmpty())
      problem_ = why;
    return false;
  }
  // handled gets the domains (1 nodes, 2 edges) of each name whose
  // property the file's columns write.
  bool planSchemaColumns(QHash<QString, int>* handled);
  // The viewer's drawing, under its own keys (GraphMLViewKeys.cpp).
  bool planViewProperties();
  // A property's text, given whether it is for nodes and the element's id
  // (UINT_MAX: the default); false, with *why set, when it cannot be saved.
  using ViewText = std::function<bool(bool forNodes, unsigned id, QString* text, QString* why)>;
  // Adds the keys of one drawing property: text gives each value's text,
  // atDefault whether an element's value is the default, freshDefault
  // whether a domain's default is the one the reader makes anew.
  bool addViewKeys(const char* name, const char* type, bool onNodes, const ViewText& text,
                   const std::function<bool(bool, unsigned)>& atDefault,
                   const std::function<bool(bool)>& freshDefault);
  // The file's own column of a drawing property's name in that domain; null when none.
  const GraphMLSchema::Column* givenColumn(const char* name, bool forNodes) const;
  bool planLayoutKeys();
  bool planSizeKeys();
  bool planColorKeys();
  bool planIntegerKeys();
  bool planStringKeys();
  // Whether p's default in that domain is the one a fresh property has.
  template <typename P>
  bool freshDefault(const P* p, bool forNodes) const;
  bool planOtherProperties(const QHash<QString, int>& handled);
  // Adds the key of each domain whose values are worth writing: a domain
  // where every value is the fresh property's default is left out, unless
  // the other one is too (the property must come back).
  void addBothDomains(const QString& name, const QString& type, const QString& nodeDefault,
                      const QString& edgeDefault, bool nodesAtDefault, bool edgesAtDefault,
                      std::function<bool(unsigned, QString*, QString*)> nodeText,
                      std::function<bool(unsigned, QString*, QString*)> edgeText,
                      bool nodeHasDefault = true, bool edgeHasDefault = true);
  bool textureName(const std::string& value, QString* name, QString* why);
  bool stringText(const std::string& value, QString* text, QString* why);
  void makeIds();
  bool checked(const QString& text, const QString& what);
  void startTag(const char* name) {
    out_ += '<';
    out_ += name;
  }
  void attribute(const char* name, const QString& value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(&out_, value, true);
    out_ += '"';
  }
  bool flush(QIODevice* device, bool force);
  bool writeElement(bool isNode, unsigned id, const QString& elementId);
  // The graph's own values (GraphMLSchema::graphValues): their keys, and
  // their <data> under <graph>.
  bool writeGraphKeys();
  void writeGraphValues();

  const Graph* graph_;
  const GraphMLSchema* schema_;
  QString fileName_;
  QString baseFolder_;    // the saved file's folder; empty: none
  QString libraryFolder_; // the default texture folder; empty: unknown
  std::unique_ptr<Graph> fresh_; // properties as the reader makes them anew
  std::vector<node> nodes_;
  std::vector<edge> edges_;
  std::vector<KeyPlan> keys_;
  std::vector<QString> nodeIds_; // by node id
  std::unordered_map<std::string, std::pair<QString, QString>> textures_; // name, problem
  QString problem_;
  QByteArray out_;
};

} // namespace omx::viewer::graphml
