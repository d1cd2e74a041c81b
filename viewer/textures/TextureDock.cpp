/*
 * Turns the dock's controls into a TextureAssignment, previews it in a legend at each change, and
 * writes it to the view's graph on Apply. Control passes down a chain: the kind of element relists
 * the properties, the property suggests a mapping, the mapping enables the bins, and
 * choiceChanged() ends it by updating the chosen sheets, legend, status line and Apply button. The
 * widgets hold the state, apart from the order of choice in chosen_ and the two property lists
 * that graphChanged() refills. Preview and Apply both build their assignment from that state
 * through assignment(), so they follow the same rules.
 */
#include "TextureDock.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ormel/Graph.h>
#include <ormel/PropertyInterface.h>
#include <ormel/StringProperty.h>
#include <ormel/View.h>

namespace omx::viewer {
namespace {

constexpr int ThumbnailSide = 32;
// Items carry their full path under this role; their text is just a name, which two files may
// share.
constexpr int PathRole = Qt::UserRole;
constexpr int MinimumPropertyCharacters = 10;
// How many of the values that share a sheet its legend row names.
constexpr int ShownSharedValues = 5;

using Elements = TextureAssignment::Elements;
using Mapping = TextureAssignment::Mapping;

// An image that cannot be read gives an empty icon, so its row still appears, with text alone. The
// aspect ratio is kept: a 64 by 32 frame becomes 32 by 16.
QIcon thumbnail(const QString& path) {
  const QImage frame = TextureLibrary::firstFrame(path);
  if (frame.isNull())
    return QIcon();
  return QIcon(QPixmap::fromImage(
      frame.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The reuse of sheets first, where there is one: it is what the user did not ask for.
QString withReuseNote(const QString& text, const TextureAssignment& assignment) {
  // The note is a sentence of its own, so a space is enough to join it to the text.
  const QString note = assignment.reuseNote();
  return note.isEmpty() ? text : note + ' ' + text;
}

} // namespace

TextureDock::TextureDock(View* view, const QString& textureFolder, QWidget* parent)
    : QDockWidget("Textures", parent), view_(view), library_(textureFolder) {
  // QMainWindow identifies docks by object name when it saves and restores its layout.
  setObjectName("textures");
  auto* content = new QWidget(this);
  elements_ = new QComboBox(content);
  property_ = new QComboBox(content);
  mapping_ = new QComboBox(content);
  bins_ = new QSpinBox(content);
  sheets_ = new QListWidget(content);
  apply_ = new QPushButton("&Apply", content);
  legend_ = new QTreeWidget(content);
  status_ = new QLabel(content);
  elements_->setObjectName("textureElements");
  property_->setObjectName("textureProperty");
  mapping_->setObjectName("textureMapping");
  bins_->setObjectName("textureBins");
  sheets_->setObjectName("textureSheets");
  apply_->setObjectName("textureApply");
  legend_->setObjectName("textureLegend");
  status_->setObjectName("textureStatus");

  // The enum value travels as the item's data, and is read back from there with currentData() or
  // found with findData(), so the text shown can change freely.
  elements_->addItem("Nodes", static_cast<int>(Elements::Nodes));
  elements_->addItem("Edges", static_cast<int>(Elements::Edges));
  property_->setToolTip("Every element one texture, or a texture per value of a property");
  // A long property name is cut short rather than widen the dock.
  property_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  property_->setMinimumContentsLength(MinimumPropertyCharacters);
  // Distinct must stay the first row: propertyChanged() disables the rows from 1 on for string
  // properties.
  mapping_->addItem("Distinct values", static_cast<int>(Mapping::Distinct));
  mapping_->addItem("Equal-width bins", static_cast<int>(Mapping::EqualWidthBins));
  mapping_->addItem("Quantile bins", static_cast<int>(Mapping::QuantileBins));
  // Keeps the count within what TextureAssignment accepts, 1 to MaximumBinCount.
  bins_->setRange(1, TextureAssignment::MaximumBinCount);
  bins_->setValue(TextureAssignment::DefaultBinCount);
  bins_->setToolTip("Number of bins");

  // In this mode a click toggles one sheet and leaves the others selected. The widget does not
  // report the order of the clicks; choiceChanged() works it out.
  sheets_->setSelectionMode(QAbstractItemView::MultiSelection);
  sheets_->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
  sheets_->setUniformItemSizes(true);
  sheets_->setToolTip("Click textures to choose them: values take them in the order chosen");
  for (const QString& name : library_.names())
    addSheet(name, library_.path(name));
  auto* other = new QPushButton("Other &file...", content);

  legend_->setColumnCount(3);
  legend_->setHeaderLabels({"Value", "Texture", "Count"});
  legend_->setRootIsDecorated(false);
  legend_->setIconSize(QSize(ThumbnailSide / 2, ThumbnailSide / 2));
  legend_->header()->setStretchLastSection(false);
  legend_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The values and the textures share what the count leaves, cut short with
  // an ellipsis (in full in the tool tips), so that all three stay in sight
  // in a narrow dock.
  legend_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  legend_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  legend_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  legend_->setTextElideMode(Qt::ElideRight);
  status_->setWordWrap(true);
  // Its lines wrap to the dock's width instead of widening it; the dock
  // stays as narrow as its controls, leaving the view most of the window
  // beside it and the interactor's panel.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* form = new QFormLayout;
  form->addRow("&Elements", elements_);
  form->addRow("&By", property_);
  form->addRow("&Mapping", mapping_);
  form->addRow("B&ins", bins_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(other);
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  auto* layout = new QVBoxLayout(content);
  layout->addLayout(form);
  layout->addWidget(sheets_, 2);
  layout->addLayout(buttons);
  layout->addWidget(legend_, 1);
  layout->addWidget(status_);
  setWidget(content);

  // Connected after the controls are filled, because adding the first item to a combo box already
  // changes its index and would run the chain on a half-built dock.
  connect(elements_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &TextureDock::elementsChanged);
  connect(property_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &TextureDock::propertyChanged);
  connect(mapping_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &TextureDock::mappingChanged);
  connect(bins_, QOverload<int>::of(&QSpinBox::valueChanged), this, &TextureDock::choiceChanged);
  connect(sheets_, &QListWidget::itemSelectionChanged, this, &TextureDock::choiceChanged);
  connect(other, &QPushButton::clicked, this, &TextureDock::addFile);
  connect(apply_, &QPushButton::clicked, this, &TextureDock::apply);

  // Lists the properties and runs the chain once, giving the legend, the button and the status
  // line their first state. It comes before the message about an empty folder, which
  // choiceChanged() would otherwise overwrite.
  graphChanged();
  if (library_.names().isEmpty())
    showStatus(QString("The texture folder %1 holds no texture; add files with Other file.")
                   .arg(library_.folder()),
               true);
}

// Returns whatever showStatus() wrote last, which may also be the hint or error of a preview, or
// the error of a file that could not be added.
QString TextureDock::statusText() const {
  return status_->text();
}

// Giving the list as parent appends the item and hands over its ownership; addFile() relies on the
// new item being the last.
void TextureDock::addSheet(const QString& name, const QString& path) {
  auto* item = new QListWidgetItem(thumbnail(path), name, sheets_);
  item->setData(PathRole, path);
  item->setToolTip(path);
}

void TextureDock::graphChanged(const GraphMLSchema* schema) {
  Graph* graph = view_ ? view_->graph() : nullptr;
  nodeProperties_ = TextureAssignment::ownProperties(graph, Elements::Nodes, schema);
  edgeProperties_ = TextureAssignment::ownProperties(graph, Elements::Edges, schema);
  // What was chosen for the former graph means nothing for this one.
  {
    // Without the blockers each reset would run the chain while the property list still belongs to
    // the former graph.
    const QSignalBlocker elementsBlocker(elements_);
    const QSignalBlocker mappingBlocker(mapping_);
    const QSignalBlocker binsBlocker(bins_);
    elements_->setCurrentIndex(elements_->findData(static_cast<int>(Elements::Nodes)));
    mapping_->setCurrentIndex(mapping_->findData(static_cast<int>(Mapping::Distinct)));
    bins_->setValue(TextureAssignment::DefaultBinCount);
  }
  chosen_.clear();
  // Clearing a selection here runs choiceChanged() before the properties are relisted. That does
  // not preview a stale property, since no sheet is chosen by then.
  showSheetsOfKind();
  listProperties(false);
}

void TextureDock::listProperties(bool keepProperty) {
  // Read before clear() empties the box.
  const QString former = keepProperty ? property_->currentData().toString() : QString();
  const bool nodes = elements_->currentData().toInt() == static_cast<int>(Elements::Nodes);
  // Clearing and refilling would emit a change for intermediate rows; propertyChanged() is called
  // once at the end instead.
  const QSignalBlocker blocker(property_);
  property_->clear();
  // The empty data of this row is what propertyChanged() and assignment() take to mean one sheet
  // for every element.
  property_->addItem(nodes ? "Every node" : "Every edge", QString());
  Graph* graph = view_ ? view_->graph() : nullptr;
  if (graph)
    for (const std::string& name : nodes ? nodeProperties_ : edgeProperties_)
      if (PropertyInterface* property = graph->getProperty(name)) {
        // The row shows the name with its type, but its data is the bare name, which is used for
        // lookups.
        const QString text = QString::fromStdString(name);
        property_->addItem(QString("%1 (%2)").arg(text, QString::fromStdString(property->getTypename())),
                           text);
      }
  // A property that the new list lacks gives -1, and the choice falls back to row 0.
  const int kept = property_->findData(former);
  property_->setCurrentIndex(kept < 0 ? 0 : kept);
  // Called even if the row is the same as before, because the graph or the kind of element may
  // have changed, and with it the suggested mapping.
  propertyChanged();
}

void TextureDock::elementsChanged() {
  // The selection goes first, so the preview has no sheets to work with while the properties of
  // the former kind are still listed. A property that both kinds offer then stays chosen.
  showSheetsOfKind();
  listProperties(true);
}

void TextureDock::showSheetsOfKind() {
  const bool nodes = elements_->currentData().toInt() == static_cast<int>(Elements::Nodes);
  // The sheets drawn for the other kind of element are left out, so that the
  // list shows what fits; files added by the user always show.
  const QString other = nodes ? "edge_" : "node_";
  // Drops the whole choice, including sheets that would fit both kinds, so that no sheet about to
  // be hidden stays chosen.
  sheets_->clearSelection();
  for (int i = 0; i < sheets_->count(); ++i) {
    QListWidgetItem* item = sheets_->item(i);
    // Hiding takes both the other kind's prefix and a path in the library for that name. With
    // nodes chosen, a library sheet "edge_dash" is hidden, while "node_dash" or "dash" stays.
    item->setHidden(item->text().startsWith(other) && !library_.path(item->text()).isEmpty());
  }
}

void TextureDock::propertyChanged() {
  const QString name = property_->currentData().toString();
  Graph* graph = view_ ? view_->graph() : nullptr;
  const bool byProperty = !name.isEmpty() && graph;
  mapping_->setEnabled(byProperty);
  if (byProperty) {
    const Elements elements = static_cast<Elements>(elements_->currentData().toInt());
    const std::string property = name.toStdString();
    const bool strings = dynamic_cast<StringProperty*>(graph->getProperty(property)) != nullptr;
    // Strings have no bins.
    if (auto* model = qobject_cast<QStandardItemModel*>(mapping_->model()))
      for (int i = 1; i < model->rowCount(); ++i)
        model->item(i)->setEnabled(!strings);
    // The suggestion replaces the mapping the user had picked, each time a property is chosen or
    // relisted.
    const Mapping suggested = TextureAssignment::suggestedMapping(graph, property, elements);
    mapping_->setCurrentIndex(mapping_->findData(static_cast<int>(suggested)));
  }
  // An unchanged mapping index emits no signal, so the chain is continued by hand. When the index
  // did change, this repeats the same update with the same result.
  mappingChanged();
}

void TextureDock::mappingChanged() {
  // Relies on propertyChanged() having enabled or disabled mapping_ first: bins need both a
  // property and a mapping other than Distinct.
  bins_->setEnabled(mapping_->isEnabled() &&
                    mapping_->currentData().toInt() != static_cast<int>(Mapping::Distinct));
  choiceChanged();
}

void TextureDock::choiceChanged() {
  QStringList selected;
  for (QListWidgetItem* item : sheets_->selectedItems())
    selected.append(item->data(PathRole).toString());
  // Kept in the order of choice: the former ones still chosen, then the new ones.
  QStringList order;
  // With a, b, c chosen, deselecting a leaves b, c; clicking a again gives b, c, a, so a moves
  // from the first group to the third.
  for (const QString& path : chosen_)
    if (selected.contains(path))
      order.append(path);
  // The test also drops repeated paths: a file added and selected twice counts as one sheet.
  for (const QString& path : selected)
    if (!order.contains(path))
      order.append(path);
  chosen_ = order;

  // What Apply would do, shown before it is done.
  TextureAssignment planned = assignment();
  QString error;
  // The test for an empty choice comes first, so that preview() is not run without sheets and the
  // user sees a hint instead of an error.
  const bool ok = !chosen_.isEmpty() && planned.preview(view_ ? view_->graph() : nullptr, &error);
  apply_->setEnabled(ok);
  if (chosen_.isEmpty()) {
    legend_->clear();
    showStatus("Click one or more textures: the values take them in the order clicked.", false);
  } else if (!ok) {
    // Cleared so that the legend does not go on showing groups of an earlier choice beside the
    // error.
    legend_->clear();
    showStatus(error, true);
  } else {
    showLegend(planned);
    showStatus(withReuseNote("Apply gives the elements the textures of the legend.", planned), false);
  }
}

// Builds a new assignment at each call from chosen_ and the controls. Without a property,
// setProperty() is not called, and every element gets the first chosen sheet. The bin count is
// passed with any mapping, though it matters for bins alone.
TextureAssignment TextureDock::assignment() const {
  std::vector<std::string> sheets;
  for (const QString& path : chosen_)
    sheets.push_back(path.toStdString());
  TextureAssignment result(static_cast<Elements>(elements_->currentData().toInt()), sheets);
  const QString property = property_->currentData().toString();
  if (!property.isEmpty())
    result.setProperty(property.toStdString(), static_cast<Mapping>(mapping_->currentData().toInt()),
                       bins_->value());
  return result;
}

// Expects an assignment whose preview() or apply() has just succeeded, since groups() holds the
// result of the last success.
void TextureDock::showLegend(const TextureAssignment& assignment) {
  legend_->clear();
  // An empty string is a value like others; it gets a visible label so that its row does not look
  // blank.
  const auto valueText = [](const TextureAssignment::Group& group) {
    return group.label.isEmpty() ? QString("(empty)") : group.label;
  };
  const auto addRow = [](QTreeWidgetItem* row, const QString& sheet) {
    row->setIcon(1, thumbnail(sheet));
    row->setToolTip(1, sheet);
    return row;
  };
  const std::vector<TextureAssignment::Group>& groups = assignment.groups();
  const bool shared = !assignment.reuseNote().isEmpty();
  // The expanding arrows are needed just when rows have children.
  legend_->setRootIsDecorated(shared);
  if (!shared) {
    for (const TextureAssignment::Group& group : groups) {
      const QString sheet = QString::fromStdString(group.sheet);
      addRow(new QTreeWidgetItem(legend_, {valueText(group), QFileInfo(sheet).completeBaseName(),
                                           QString::number(group.count)}),
             sheet)
          ->setToolTip(0, valueText(group));
    }
    return;
  }
  // Group k has sheet k modulo the sheets: the rows of the sheets in the
  // order chosen, each listing its values, which show one by one below it.
  std::vector<std::string> sheets;
  // Groups come in ascending order and take the sheets in turn, so first appearances give the
  // order of choice.
  for (const TextureAssignment::Group& group : groups)
    if (std::find(sheets.begin(), sheets.end(), group.sheet) == sheets.end())
      sheets.push_back(group.sheet);
  for (const std::string& path : sheets) {
    const QString sheet = QString::fromStdString(path);
    QStringList values;
    unsigned count = 0;
    auto* row = addRow(new QTreeWidgetItem(legend_), sheet);
    // With 5 groups on 3 sheets, the first row collects groups 0 and 3, the second 1 and 4, the
    // third group 2. Each row's count is the sum of its groups' counts.
    for (const TextureAssignment::Group& group : groups)
      if (group.sheet == path) {
        values.append(valueText(group));
        count += group.count;
        addRow(new QTreeWidgetItem(row, {valueText(group), QString(), QString::number(group.count)}), sheet);
      }
    QString shown = values.mid(0, ShownSharedValues).join(", ");
    // A sheet with 7 values names 5 and adds "and 2 more"; the tool tip has them all.
    if (values.size() > ShownSharedValues)
      shown += QString(" and %1 more").arg(values.size() - ShownSharedValues);
    row->setText(0, shown);
    row->setToolTip(0, values.join(", "));
    row->setText(1, QFileInfo(sheet).completeBaseName());
    row->setText(2, QString::number(count));
  }
}

void TextureDock::addFile() {
  const QString path = QFileDialog::getOpenFileName(this, "Add a texture", library_.folder(),
                                                    "Images (*.png *.jpg *.jpeg *.bmp *.gif)");
  // The path is empty when the user cancels the dialog.
  if (path.isEmpty())
    return;
  QString error;
  // The image is read before anything is added, so a file that fails leaves the list and the
  // choice as they were.
  if (TextureLibrary::firstFrame(path, &error).isNull()) {
    showStatus(error + '.', true);
    return;
  }
  addSheet(QFileInfo(path).completeBaseName(), QFileInfo(path).absoluteFilePath());
  // Selecting the new item emits itemSelectionChanged, and choiceChanged() then puts it last in
  // chosen_ and updates the preview.
  sheets_->item(sheets_->count() - 1)->setSelected(true);
}

bool TextureDock::apply() {
  // Built afresh from the controls instead of kept from the preview. As a public slot this can be
  // called while the button is disabled, so failures are reported here too.
  TextureAssignment assignment = this->assignment();
  QString error;
  if (!assignment.apply(view_ ? view_->graph() : nullptr, &error)) {
    showStatus(error, true);
    return false;
  }
  view_->draw();
  // Shows the groups as written. choiceChanged() is not run, so the summary below stays until the
  // next change.
  showLegend(assignment);
  unsigned total = 0;
  for (const TextureAssignment::Group& group : assignment.groups())
    total += group.count;
  const bool nodes = elements_->currentData().toInt() == static_cast<int>(Elements::Nodes);
  // Reads, for example, "Textures set on 12 nodes, in 3 groups." or "Textures set on 1 edge, in 1
  // group."
  showStatus(withReuseNote(QString("Textures set on %1 %2%3, in %4 %5.")
                               .arg(total)
                               .arg(nodes ? "node" : "edge")
                               .arg(total == 1 ? "" : "s")
                               .arg(assignment.groups().size())
                               .arg(assignment.groups().size() == 1 ? "group" : "groups"),
                           assignment),
             false);
  return true;
}

void TextureDock::showStatus(const QString& text, bool error) {
  status_->setText(text);
  // An empty style sheet takes the error colour off again.
  status_->setStyleSheet(error ? "color: #b00020;" : QString());
}

} // namespace omx::viewer
