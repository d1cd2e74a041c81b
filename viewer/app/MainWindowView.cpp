// The window's View menu and what its view shows beyond the graph's own
// drawing, all for display only: the View dock (sizes, labels, colours by a
// property, with the legend) and the default textures of a graph whose file
// has none.

#include <utility>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "ColourBy.h"
#include "ColourByOverlay.h"
#include "ColourByPanel.h"
#include "ElidedLabel.h"
#include "MainWindow.h"
#include "TextureLibrary.h"
#include "ViewDock.h"

namespace omx::viewer {
namespace {

const QString DefaultTexturesKey = QStringLiteral("view/defaultTextures");

} // namespace

// Can run before addViewMenu() has made the action, hence the null check. setChecked() emits
// toggled and not triggered, so bringing the tick into step neither calls back here nor writes the
// stored choice. When the user clicks the action, its tick already equals enabled and is left as
// it is.
void MainWindow::setDefaultTexturesEnabled(bool enabled) {
  defaultTexturesEnabled_ = enabled;
  if (defaultTexturesAction_ && defaultTexturesAction_->isChecked() != enabled)
    defaultTexturesAction_->setChecked(enabled);
  updateDefaultTextures();
  view_->draw();
}

// Settles from the current state whether the default textures are on, so it can be called again
// after a change of switch, graph or colouring. It does not redraw; setDefaultTexturesEnabled()
// and colourElementsBy() draw after it.
void MainWindow::updateDefaultTextures() {
  GlGraphInputData* data = view_->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
  QString error;
  // The order of the tests matters: show() is reached only with the switch on and a graph present,
  // and error stays empty when it is not reached.
  const bool shown = defaultTexturesEnabled_ && graph_ &&
                     defaultTextures_.show(data, TextureLibrary(TextureLibrary::defaultFolder()), &error);
  if (!shown)
    defaultTextures_.hide();
  // A kind coloured by a property shows its colours, not default sheets.
  if (shown && colourBy_)
    defaultTextures_.leavePlain(colourBy_->scheme(ColourByScheme::Elements::Nodes) != nullptr,
                                colourBy_->scheme(ColourByScheme::Elements::Edges) != nullptr);
  // The status text is shared with other messages, so it is cleared only while it still holds this
  // note. The tool tip is likewise left alone while there are problems listed.
  if (shown) {
    message_->setText(DefaultTextures::Note);
    // Whole in the tool tip when a narrow window cuts it short.
    if (problems_.isEmpty())
      message_->setToolTip(DefaultTextures::Note);
  } else if (message_->text() == DefaultTextures::Note)
    message_->setText(QString());
  if (!error.isEmpty())
    reportProblems({error});
}

// follow() is asked first, so shown() tells the state after it has run. The note is taken away
// only if follow() returned true and the default textures are then no longer shown.
void MainWindow::followOwnTextures() {
  if (defaultTextures_.follow() && !defaultTextures_.shown() && message_->text() == DefaultTextures::Note)
    message_->setText(QString());
}

void MainWindow::addViewMenu() {
  QMenu* menu = menuBar()->addMenu("&View");
  viewMenu_ = menu;
  QAction* fit = menu->addAction("&Fit the graph", this, &MainWindow::fitGraph);
  // Two keys for one action: F alone, or Ctrl+0.
  fit->setShortcuts({QKeySequence(Qt::Key_F), QKeySequence(Qt::CTRL + Qt::Key_0)});
  QAction* play = menu->addAction("&Play or pause", this, &MainWindow::togglePlay);
  play->setShortcut(QKeySequence(Qt::Key_Space));
  // On the left, away from the animator's panel and its play controls.
  viewDock_ = new ViewDock(view_.get(), this);
  addDockWidget(Qt::LeftDockWidgetArea, viewDock_);
  viewDock_->hide();
  menu->addSeparator();
  // Qt's own action for the dock: its tick follows the dock even when the user closes it by its
  // title bar. Its text would otherwise be the dock's title, "View".
  QAction* settings = viewDock_->toggleViewAction();
  settings->setText("&Sizes and labels...");
  settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  menu->addAction(settings);
  // Has to come after viewDock_ is made, since it adds a section to that dock.
  addColourByDock(menu);
  // True when nothing is stored yet, so the textures are on at the first run. Only the field and
  // the tick are set here; updateDefaultTextures() is what applies them.
  defaultTexturesEnabled_ = QSettings().value(DefaultTexturesKey, true).toBool();
  defaultTexturesAction_ = menu->addAction("&Default textures");
  defaultTexturesAction_->setObjectName("defaultTextures");
  defaultTexturesAction_->setCheckable(true);
  defaultTexturesAction_->setChecked(defaultTexturesEnabled_);
  defaultTexturesAction_->setToolTip("Show animated textures on a graph whose file has none");
  // A choice of the user's, from the menu: kept for the next run.
  connect(defaultTexturesAction_, &QAction::triggered, this, [this](bool enabled) {
    // triggered comes from activating the action, not from setChecked(), so a call of
    // setDefaultTexturesEnabled() from code changes this run only.
    QSettings().setValue(DefaultTexturesKey, enabled);
    setDefaultTexturesEnabled(enabled);
  });
}

// Makes colourBy_, colourPanel_ and legendOverlay_, which colourElementsBy(), legend() and
// showLegend() use without a null check, so it must run before them. updateDefaultTextures() does
// check colourBy_ and may run earlier.
void MainWindow::addColourByDock(QMenu* viewMenu) {
  colourBy_ = std::make_unique<ColourBy>(view_.get());
  legendOverlay_ = new ColourByOverlay(view_->getGlMainWidget());
  // A section of the View dock, beside the sizes and labels.
  colourPanel_ = new ColourByPanel();
  viewDock_->addSection("Colour by property", colourPanel_);
  // raise() is needed as well as show(): a dock tabbed with others can be visible yet lie behind
  // them.
  viewMenu->addAction("&Colour by property...", this, [this] {
    viewDock_->show();
    viewDock_->raise();
  });
  // The result is dropped because colourElementsBy() already puts the reason for a failure in the
  // panel's note.
  connect(colourPanel_, &ColourByPanel::nodePropertyChosen, this, [this](const QString& name) { colourBy(name); });
  connect(colourPanel_, &ColourByPanel::edgePropertyChosen, this,
          [this](const QString& name) { colourEdgesBy(name); });
  connect(colourPanel_, &ColourByPanel::legendShownChanged, this, [this] { showLegend(); });
}

bool MainWindow::colourBy(const QString& name, QString* error) {
  return colourElementsBy(ColourByScheme::Elements::Nodes, name, error);
}

bool MainWindow::colourEdgesBy(const QString& name, QString* error) {
  return colourElementsBy(ColourByScheme::Elements::Edges, name, error);
}

bool MainWindow::colourElementsBy(ColourByScheme::Elements elements, const QString& name, QString* error) {
  QString reason;
  // On failure the panel goes back to the property of the scheme in place, or to an empty name
  // when there is none, so it does not show a choice that was refused. The note gets the reason
  // with a full stop, the caller's error the bare reason.
  if (!colourBy_->colourBy(elements, name, &schema_, &reason)) {
    const ColourByScheme* shown = colourBy_->scheme(elements);
    colourPanel_->setCurrentProperty(elements, shown ? shown->property() : QString());
    colourPanel_->setNote(reason + '.');
    if (error)
      *error = reason;
    return false;
  }
  colourPanel_->setCurrentProperty(elements, name);
  // The default textures are settled before texturedNote() counts textured elements, and the
  // legend is rebuilt from the new scheme before the redraw.
  updateDefaultTextures();
  colourPanel_->setNote(texturedNote());
  showLegend();
  view_->draw();
  return true;
}

// Gives one sentence for each coloured kind that has textured elements, such as "12 of 288 nodes
// show...", joined by a space; empty when there are none. graph_ is read only for a kind with a
// scheme, so a scheme must not be left in place without a graph.
QString MainWindow::texturedNote() const {
  QStringList notes;
  for (const auto& [elements, kind] : {std::pair{ColourByScheme::Elements::Nodes, "nodes"},
                                       std::pair{ColourByScheme::Elements::Edges, "edges"}}) {
    if (!colourBy_->scheme(elements))
      continue;
    const unsigned textured = colourBy_->texturedElements(elements);
    const unsigned all = elements == ColourByScheme::Elements::Nodes ? graph_->numberOfNodes()
                                                                     : graph_->numberOfEdges();
    if (textured > 0)
      notes << QString("%1 of %2 %3 show their texture rather than their colour; the colour shows on "
                       "the others, and on every one drawn as a dot or a thin line when zoomed out.")
                   .arg(textured)
                   .arg(all)
                   .arg(kind);
  }
  return notes.join(' ');
}

Legend MainWindow::legend() const {
  if (!colourPanel_->legendShown())
    return Legend();
  // Either pointer is null when that kind is not coloured.
  return Legend({colourBy_->scheme(ColourByScheme::Elements::Nodes),
                 colourBy_->scheme(ColourByScheme::Elements::Edges)});
}

void MainWindow::showLegend() {
  legendOverlay_->setLegend(legend());
}

} // namespace omx::viewer
