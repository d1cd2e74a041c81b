#pragma once

#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

namespace omx {
class ColorProperty;
class Graph;
} // namespace omx

namespace omx::viewer {

struct GraphMLSchema;

// The colours that one node property gives the nodes, for display only.
// Categories (text, and numbers that are few distinct whole values) take
// the colours of a colour-blind-safe qualitative palette, numbers a
// sequential colour map from their least to their greatest value. Nodes
// without a usable value (empty text, a value that is not finite) and the
// categories beyond the palette's colours are grey.
class ColourByScheme {
public:
  enum class Kind { Categories, Numbers };

  // One swatch of a legend: a category, the rest grouped as other, or the
  // nodes without a value.
  struct Category {
    QString label;
    QColor colour;
    unsigned count = 0; // nodes of the category
  };

  // Qualitative palette (Okabe and Ito's colours, black last): at most this
  // many categories get a colour of their own.
  static constexpr int PaletteSize = 8;
  static QColor paletteColour(int index);
  // The sequential colour map (viridis) at t in [0, 1], clamped.
  static QColor colourMapAt(double t);
  // The values beyond the palette's colours.
  static QColor otherColour();
  // Nodes without a value: empty text, a number that is not finite.
  static QColor missingColour();

  // The node properties that can colour the nodes, sorted: numeric and text
  // properties, the drawing properties (view...) left out. With a schema that
  // knows the file's columns, only those the file declared for nodes.
  static QStringList usableProperties(const Graph* graph, const GraphMLSchema* schema = nullptr);

  // Works out the colours of the node property name of graph. False, with a
  // message naming the property and saying why (and which properties can
  // colour), when there is no such property or it cannot colour the nodes.
  bool build(const Graph* graph, const QString& name, const GraphMLSchema* schema, QString* error);

  const QString& property() const { return property_; }
  Kind kind() const { return kind_; }
  // The categories in legend order: those with a colour of their own (in
  // ascending order of their values), then the other values, then the nodes
  // without a value; the last two only when there are such nodes. For
  // numbers only the nodes without a value, when there are some.
  const std::vector<Category>& categories() const { return categories_; }
  // The least and greatest finite values, for numbers.
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  // How many distinct values the other-values category groups.
  int otherValues() const { return otherValues_; }

  // The colour of every node of graph (the graph the scheme was built on)
  // into colours' node values.
  void colourNodes(const Graph* graph, ColorProperty* colours) const;

private:
  // values in the graph's node order; missing(value) says a node has none,
  // label(value) what the legend shows.
  template <typename T, typename Missing, typename Label>
  void buildCategories(const std::vector<T>& values, Missing missing, Label label);
  // values in the graph's node order; a value that is not finite is no value.
  // False when no value is finite.
  bool buildNumbers(const std::vector<double>& values);

  QString property_;
  Kind kind_ = Kind::Categories;
  std::vector<Category> categories_;
  double minimum_ = 0.0;
  double maximum_ = 0.0;
  int otherValues_ = 0;
  // Per node, in the graph's node order: its colour.
  std::vector<QRgb> nodeColours_;
};

} // namespace omx::viewer
