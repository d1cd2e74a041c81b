/*
 * Pairs two property lists with a legend check box and a note. Each list item carries its property
 * name as data, and "None" carries an empty string, so choices are read and set by data and a
 * property that is itself called None stays distinct. The lists announce only what the user picks;
 * setLegendShown() differs, as it emits legendShownChanged() whenever it changes the state.
 */
#include "ColourByPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace omx::viewer {
namespace {

void fill(QComboBox* list, const QStringList& names) {
  // Clearing and refilling move the current index, and the blocker keeps those index signals from
  // listeners until the function returns.
  const QSignalBlocker blocker(list);
  list->clear();
  list->addItem("None", QString());
  for (const QString& name : names)
    list->addItem(name, name);
  list->setCurrentIndex(0);
}

} // namespace

ColourByPanel::ColourByPanel(QWidget* parent)
    : QWidget(parent), nodes_(new QComboBox(this)), edges_(new QComboBox(this)),
      legend_(new QCheckBox("Show the legend", this)), note_(new QLabel(this)) {
  nodes_->setObjectName("colourNodesBy");
  edges_->setObjectName("colourEdgesBy");
  legend_->setObjectName("colourLegend");
  note_->setObjectName("colourNote");
  // Checked before the connections are made, so the initial state sends no signal.
  legend_->setChecked(true);
  note_->setWordWrap(true);
  auto* form = new QFormLayout(this);
  form->addRow("Colour nodes by", nodes_);
  form->addRow("Colour edges by", edges_);
  form->addRow(legend_);
  form->addRow(note_);
  setProperties({}, {});
  // activated also fires when the user picks the current item again, so receivers can get the same
  // name twice in a row.
  connect(nodes_, QOverload<int>::of(&QComboBox::activated), this,
          [this] { emit nodePropertyChosen(currentProperty(Elements::Nodes)); });
  connect(edges_, QOverload<int>::of(&QComboBox::activated), this,
          [this] { emit edgePropertyChosen(currentProperty(Elements::Edges)); });
  connect(legend_, &QCheckBox::toggled, this, &ColourByPanel::legendShownChanged);
}

QComboBox* ColourByPanel::list(Elements elements) const {
  return elements == Elements::Nodes ? nodes_ : edges_;
}

void ColourByPanel::setProperties(const QStringList& nodes, const QStringList& edges) {
  fill(nodes_, nodes);
  fill(edges_, edges);
}

QString ColourByPanel::currentProperty(Elements elements) const {
  return list(elements)->currentData().toString();
}

void ColourByPanel::setCurrentProperty(Elements elements, const QString& name) {
  QComboBox* box = list(elements);
  const QSignalBlocker blocker(box);
  // Index 0 is "None". findData() gives -1 for a name not in the list, which falls back to 0 as
  // well.
  const int index = name.isEmpty() ? 0 : box->findData(name);
  box->setCurrentIndex(index < 0 ? 0 : index);
}

bool ColourByPanel::legendShown() const {
  return legend_->isChecked();
}

void ColourByPanel::setLegendShown(bool shown) {
  legend_->setChecked(shown);
}

void ColourByPanel::setNote(const QString& text) {
  note_->setText(text);
}

QString ColourByPanel::note() const {
  return note_->text();
}

} // namespace omx::viewer
