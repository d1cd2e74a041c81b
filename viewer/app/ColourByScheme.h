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

// The colours that one property gives the nodes (or the edges) of a graph,
// for display only. Categories (text, and numbers that are few distinct
// whole values) take the colours of a colour-blind-safe qualitative
// palette, numbers a sequential colour map from their least to their
// greatest value. Elements without a usable value (empty text, a value that
// is not finite) and the categories beyond the palette's colours are grey.
class ColourByScheme {
public:
  enum class Kind { Categories, Numbers };
  enum class Elements { Nodes, Edges };

  // One swatch of a legend: a category, the rest grouped as other, or the
  // elements without a value.
  struct Category {
    QString label;
    QColor colour;
    unsigned count = 0; // elements of the category
  };

  // Qualitative palette (Okabe and Ito's colours, black last): at most this
  // many categories get a colour of their own.
  static constexpr int PaletteSize = 8;
  static QColor paletteColour(int index);
  // The sequential colour map (viridis) at t in [0, 1], clamped.
  static QColor colourMapAt(double t);
  // The values beyond the palette's colours.
  static QColor otherColour();
  // Elements without a value: empty text, a number that is not finite.
  static QColor missingColour();

  // The properties that can colour those elements, sorted: numeric and text
  // properties, the drawing properties (view...) left out. With a schema that
  // knows the file's columns, only those the file declared for that kind.
  static QStringList usableProperties(const Graph* graph, Elements elements,
                                      const GraphMLSchema* schema = nullptr);

  // Works out the colours that the property name gives those elements of
  // graph. False, with a message naming the property and saying why (and
  // which properties can colour), when there is no such property or it
  // cannot colour them.
  bool build(const Graph* graph, Elements elements, const QString& name, const GraphMLSchema* schema,
             QString* error);

  const QString& property() const { return property_; }
  Elements elements() const { return elements_; }
  Kind kind() const { return kind_; }
  // The categories in legend order: those with a colour of their own (in
  // ascending order of their values), then the other values, then the
  // elements without a value; the last two only when there are such
  // elements. For numbers only the elements without a value, when any.
  const std::vector<Category>& categories() const { return categories_; }
  // The least and greatest finite values, for numbers.
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  // How many distinct values the other-values category groups.
  int otherValues() const { return otherValues_; }

  // The colour of every element of graph (the graph the scheme was built
  // on) into colours' values of that kind.
  void applyTo(const Graph* graph, ColorProperty* colours) const;

private:
  // values in the graph's element order; missing(value) says an element has
  // none, label(value) what the legend shows.
  template <typename T, typename Missing, typename Label>
  void buildCategories(const std::vector<T>& values, Missing missing, Label label);
  // values in the graph's element order; a value that is not finite is no
  // value. False when no value is finite.
  bool buildNumbers(const std::vector<double>& values);

  QString property_;
  Elements elements_ = Elements::Nodes;
  Kind kind_ = Kind::Categories;
  std::vector<Category> categories_;
  double minimum_ = 0.0;
  double maximum_ = 0.0;
  int otherValues_ = 0;
  // Per element, in the graph's order of that kind: its colour.
  std::vector<QRgb> colours_;
};

} // namespace omx::viewer
