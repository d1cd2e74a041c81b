#include "ColourByPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace omx::viewer {

ColourByPanel::ColourByPanel(QWidget* parent)
    : QWidget(parent), property_(new QComboBox(this)), legend_(new QCheckBox("Show the legend", this)),
      note_(new QLabel(this)) {
  property_->setObjectName("colourProperty");
  legend_->setObjectName("colourLegend");
  note_->setObjectName("colourNote");
  legend_->setChecked(true);
  note_->setWordWrap(true);
  auto* form = new QFormLayout(this);
  form->addRow("Colour nodes by", property_);
  form->addRow(legend_);
  form->addRow(note_);
  setProperties({});
  connect(property_, QOverload<int>::of(&QComboBox::activated), this,
          [this] { emit propertyChosen(currentProperty()); });
  connect(legend_, &QCheckBox::toggled, this, &ColourByPanel::legendShownChanged);
}

void ColourByPanel::setProperties(const QStringList& names) {
  const QSignalBlocker blocker(property_);
  property_->clear();
  property_->addItem("None", QString());
  for (const QString& name : names)
    property_->addItem(name, name);
  property_->setCurrentIndex(0);
}

QString ColourByPanel::currentProperty() const {
  return property_->currentData().toString();
}

void ColourByPanel::setCurrentProperty(const QString& name) {
  const QSignalBlocker blocker(property_);
  const int index = name.isEmpty() ? 0 : property_->findData(name);
  property_->setCurrentIndex(index < 0 ? 0 : index);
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
