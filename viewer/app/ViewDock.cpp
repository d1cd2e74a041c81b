/*
 * Builds the dock's controls and carries values both ways between them and the view's rendering
 * data. A change by the user goes through apply(), which reads all the controls; a change from
 * code goes through setSettings(), which fills the controls and hands the view the exact values.
 * The updating_ flag keeps the second path from setting off the first. Both end in
 * settingsChanged, though apply() stays silent when nothing differs.
 */
#include "ViewDock.h"

#include <cmath>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/NodeLinkDiagramComponent.h>

namespace omx::viewer {
namespace {

// A multiplier box from 0.05 to 20; its lower limit keeps a scale from reaching zero.
QDoubleSpinBox* factorBox(QWidget* parent, const QString& name, const QString& tip) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  box->setRange(0.05, 20.0);
  box->setSingleStep(0.1);
  box->setDecimals(2);
  box->setSuffix(QString::fromUtf8(" \u00d7"));
  box->setToolTip(tip);
  return box;
}

GlGraphInputData* inputDataOf(NodeLinkDiagramComponent* view) {
  return view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

} // namespace

ViewDock::ViewDock(NodeLinkDiagramComponent* view, QWidget* parent)
    : QDockWidget("View", parent), view_(view) {
  // QMainWindow's saveState() and restoreState() know a dock by this name.
  setObjectName("view");
  auto* content = new QWidget;
  sections_ = new QVBoxLayout(content);

  auto* sizes = new QWidget;
  auto* form = new QFormLayout(sizes);
  nodeScale_ = factorBox(sizes, "nodeScale", "The nodes' sizes are drawn this many times as large.");
  form->addRow("Node size", nodeScale_);
  minNodePixels_ = new QDoubleSpinBox(sizes);
  minNodePixels_->setObjectName("minNodePixels");
  minNodePixels_->setRange(0.0, 200.0);
  minNodePixels_->setDecimals(1);
  minNodePixels_->setSuffix(" px");
  minNodePixels_->setToolTip("No node is drawn smaller than this when the graph fits the view (0: no minimum).");
  form->addRow("Smallest node", minNodePixels_);
  edgeScale_ = factorBox(sizes, "edgeScale", "The edges' widths are drawn this many times as wide.");
  form->addRow("Edge width", edgeScale_);
  labels_ = new QCheckBox("Show labels", sizes);
  labels_->setObjectName("labels");
  form->addRow(labels_);
  labelSize_ = new QSpinBox(sizes);
  labelSize_->setObjectName("labelSize");
  labelSize_->setRange(6, 96);
  labelSize_->setSuffix(" px");
  labelSize_->setToolTip("The largest label font; labels of small nodes are smaller.");
  form->addRow("Label size", labelSize_);
  // Added before the stretch exists, so it simply goes at the end; sections added later go between
  // it and the stretch.
  addSection("Sizes", sizes);
  sections_->addStretch(1);

  auto* scroller = new QScrollArea;
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(content);
  setWidget(scroller);

  // Done before the signals are connected, so filling the controls does not call apply(). view_
  // must already have its scene and graph composite.
  setSettings(ViewSettings::readable());
  for (QDoubleSpinBox* box : {nodeScale_, minNodePixels_, edgeScale_})
    connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ViewDock::apply);
  connect(labelSize_, QOverload<int>::of(&QSpinBox::valueChanged), this, &ViewDock::apply);
  connect(labels_, &QCheckBox::toggled, this, [this](bool on) {
    labelSize_->setEnabled(on);
    apply();
  });
}

ViewSettings ViewDock::settings() const {
  // Starts from the last settings so that fields without a control keep their values.
  ViewSettings s = hidden_;
  s.nodeScale = nodeScale_->value();
  s.minNodePixels = minNodePixels_->value();
  s.edgeScale = edgeScale_->value();
  s.labels = labels_->isChecked();
  s.labelPixels = labelSize_->value();
  return s;
}

void ViewDock::setSettings(const ViewSettings& settings) {
  // Each setter below may emit a change signal while the other controls still hold old values;
  // apply() would then put a mixture on the view.
  updating_ = true;
  // Holds the whole settings, but settings() overwrites the fields that have controls.
  hidden_ = settings;
  nodeScale_->setValue(settings.nodeScale);
  minNodePixels_->setValue(settings.minNodePixels);
  edgeScale_->setValue(settings.edgeScale);
  labels_->setChecked(settings.labels);
  // The box takes whole pixels: 12.6 is shown as 13, while the view gets 12.6.
  labelSize_->setValue(static_cast<int>(std::lround(settings.labelPixels)));
  // Needed besides the toggled handler, which does not run when the tick stays the same or before
  // it is connected.
  labelSize_->setEnabled(settings.labels);
  updating_ = false;
  // The view draws by what was asked, not by what the controls round it to.
  GlGraphInputData* data = inputDataOf(view_);
  // Equal settings cost no redraw, but the signal below is sent all the same.
  if (data->viewSettings() != settings) {
    data->setViewSettings(settings);
    view_->draw();
  }
  emit settingsChanged(settings);
}

void ViewDock::addSection(const QString& title, QWidget* widget) {
  auto* group = new QGroupBox(title);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(widget);
  // Before the closing stretch, once there is one.
  const int stretch = sections_->count() > 0 && sections_->itemAt(sections_->count() - 1)->spacerItem()
                          ? sections_->count() - 1
                          : sections_->count();
  // With one section and the stretch the count is 2 and the last item is the spacer, so the new
  // group goes in at 1, pushing the stretch down.
  sections_->insertWidget(stretch, group);
}

void ViewDock::apply() {
  if (updating_)
    return;
  const ViewSettings s = settings();
  // Takes over the controls' rounded values: after 1.234 was set from code, the next change of any
  // control makes the node scale 1.23.
  hidden_ = s;
  GlGraphInputData* data = inputDataOf(view_);
  if (data->viewSettings() == s)
    return;
  data->setViewSettings(s);
  view_->draw();
  emit settingsChanged(s);
}

} // namespace omx::viewer
