#pragma once

#include <string>
#include <vector>

#include <QString>

namespace omx {
class Graph;
}

namespace omx::viewer {

struct GraphMLSchema;

// Gives the nodes or the edges of a graph sprite sheets, by writing their
// "viewTexture" values: one sheet for every element, or a sheet chosen by the
// element's value of a property. Values map to sheets in groups (a distinct
// value, or a bin of numbers), taken in ascending order, group k getting
// sheet k of the list, which is cycled through when there are more groups
// than sheets. Other values of "viewTexture" (those of the other kind of
// element) stay as they are.
class TextureAssignment {
public:
  enum class Elements { Nodes, Edges };
  enum class Mapping {
    Distinct,       // one group per distinct value: strings, integers, any number
    EqualWidthBins, // numbers: bins of equal width from the lowest to the highest value
    QuantileBins,   // numbers: bins holding about as many elements each; fewer
                    // when equal values would straddle a bin's border
  };
  // A group of values, its sheet, and how many elements it got.
  struct Group {
    QString label; // the value, or the bin as "[low, high)" ("[low, high]" for the last)
    std::string sheet;
    unsigned count = 0;
  };

  static constexpr int DefaultBinCount = 4;
  static constexpr int MaximumBinCount = 64;

  // Every element of that kind gets the first of sheets (paths, as the
  // renderer reads them), until setProperty() says otherwise.
  TextureAssignment(Elements elements, std::vector<std::string> sheets);

  // Chooses each element's sheet by its value of the property name; an empty
  // name goes back to one sheet for every element. binCount matters for bins.
  void setProperty(const std::string& name, Mapping mapping = Mapping::Distinct,
                   int binCount = DefaultBinCount);

  // Writes the sheets into graph's "viewTexture". False, with what is wrong
  // in *error and graph unchanged, for no sheet, a property the graph does
  // not have or that is neither a string, integer nor double property, bins
  // of strings, a bin count out of 1 to MaximumBinCount, or a "viewTexture"
  // that is not a string property. An element whose number is not finite
  // gets no texture ("").
  bool apply(Graph* graph, QString* error);
  // Works out the groups that apply() would make, writing nothing; false as
  // apply() would be.
  bool preview(Graph* graph, QString* error);
  // The groups of the last successful apply() or preview(), in ascending order.
  const std::vector<Group>& groups() const { return groups_; }

  // The mapping that fits a property's values of that kind of element:
  // Distinct for strings and integers, and for doubles that are all whole
  // numbers of at most MaximumWholeValues distinct values (the way a file
  // that stores integers as numbers reads); EqualWidthBins for other
  // doubles. Distinct when the graph has no such property.
  static Mapping suggestedMapping(Graph* graph, const std::string& property, Elements elements);
  static constexpr int MaximumWholeValues = 32;

  // Whether the property can choose textures: a string, integer or double one.
  static bool canChoose(Graph* graph, const std::string& property);

  // The properties of graph that can choose textures for that kind of
  // element, by name: those it can choose by, less the drawing properties,
  // that belong to that kind. A property belongs to the kind its file
  // declared it for, when schema (what the GraphML reader kept of graph's
  // file; null for a graph made in code) has a key of its name; otherwise
  // when an element of that kind reads a value other than the kind's
  // default, or that default was set to something other than zero or "".
  static std::vector<std::string> ownProperties(Graph* graph, Elements elements,
                                                const GraphMLSchema* schema = nullptr);
  // Whether name is one the renderer and the viewer read to draw ("view"
  // and a capital: viewColor, viewLayout, viewTexture, viewArrow, ...).
  static bool isDrawingProperty(const std::string& name);

  // Says that some groups of the last apply() or preview() share a sheet,
  // when there are more groups than sheets ("5 values, 3 sheets: sheets are
  // reused."); empty when every group has a sheet of its own.
  QString reuseNote() const;

private:
  bool run(Graph* graph, bool write, QString* error);

  Elements elements_;
  std::vector<std::string> sheets_;
  std::string property_;
  Mapping mapping_ = Mapping::Distinct;
  int binCount_ = DefaultBinCount;
  std::vector<Group> groups_;
};

} // namespace omx::viewer
