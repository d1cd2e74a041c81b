#include "TextureDock.h"

#include <memory>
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

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/PropertyInterface.h>
#include <ormel/StringProperty.h>
#include <ormel/View.h>

namespace omx::viewer {
namespace {

constexpr int ThumbnailSide = 32;
constexpr int PathRole = Qt::UserRole;

using Elements = TextureAssignment::Elements;
using Mapping = TextureAssignment::Mapping;

QIcon thumbnail(const QString& path) {
  const QImage frame = TextureLibrary::firstFrame(path);
  if (frame.isNull())
    return QIcon();
  return QIcon(QPixmap::fromImage(
      frame.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

TextureDock::TextureDock(View* view, const QString& textureFolder, QWidget* parent)
    : QDockWidget("Textures", parent), view_(view), library_(textureFolder) {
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

  elements_->addItem("Nodes", static_cast<int>(Elements::Nodes));
  elements_->addItem("Edges", static_cast<int>(Elements::Edges));
  property_->setToolTip("Every element one texture, or a texture per value of a property");
  mapping_->addItem("Distinct values", static_cast<int>(Mapping::Distinct));
  mapping_->addItem("Equal-width bins", static_cast<int>(Mapping::EqualWidthBins));
  mapping_->addItem("Quantile bins", static_cast<int>(Mapping::QuantileBins));
  bins_->setRange(1, TextureAssignment::MaximumBinCount);
  bins_->setValue(TextureAssignment::DefaultBinCount);
  bins_->setToolTip("Number of bins");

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
  status_->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow("&Elements", elements_);
  form->addRow("&By", property_);
  auto* mappingRow = new QHBoxLayout;
  mappingRow->addWidget(mapping_, 1);
  mappingRow->addWidget(bins_);
  // A row of two widgets gets no buddy by itself.
  auto* mappingLabel = new QLabel("&Mapping", content);
  mappingLabel->setBuddy(mapping_);
  form->addRow(mappingLabel, mappingRow);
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

  elementsChanged();
  if (library_.names().isEmpty())
    showStatus(QString("The texture folder %1 holds no texture; add files with Other file.")
                   .arg(library_.folder()),
               true);
}

QString TextureDock::statusText() const {
  return status_->text();
}

void TextureDock::addSheet(const QString& name, const QString& path) {
  auto* item = new QListWidgetItem(thumbnail(path), name, sheets_);
  item->setData(PathRole, path);
  item->setToolTip(path);
}

void TextureDock::graphChanged() {
  listProperties();
}

void TextureDock::listProperties() {
  const QString former = property_->currentData().toString();
  const bool nodes = elements_->currentData().toInt() == static_cast<int>(Elements::Nodes);
  const QSignalBlocker blocker(property_);
  property_->clear();
  property_->addItem(nodes ? "Every node" : "Every edge", QString());
  Graph* graph = view_ ? view_->graph() : nullptr;
  if (graph) {
    std::unique_ptr<Iterator<std::string>> names(graph->getPropertyNames());
    while (names->hasNext()) {
      const std::string name = names->next();
      // A texture chosen by the texture, or by the animator's frames, means nothing.
      if (name == GlGraphInputData::TEXTURE_PROPERTY ||
          name == GlGraphInputData::ANIMATION_FRAME_PROPERTY || !TextureAssignment::canChoose(graph, name))
        continue;
      const QString text = QString::fromStdString(name);
      property_->addItem(
          QString("%1 (%2)").arg(text, QString::fromStdString(graph->getProperty(name)->getTypename())), text);
    }
  }
  const int kept = property_->findData(former);
  property_->setCurrentIndex(kept < 0 ? 0 : kept);
  propertyChanged();
}

void TextureDock::elementsChanged() {
  const bool nodes = elements_->currentData().toInt() == static_cast<int>(Elements::Nodes);
  // The sheets drawn for the other kind of element are left out, so that the
  // list shows what fits; files added by the user always show.
  const QString other = nodes ? "edge_" : "node_";
  sheets_->clearSelection();
  for (int i = 0; i < sheets_->count(); ++i) {
    QListWidgetItem* item = sheets_->item(i);
    item->setHidden(item->text().startsWith(other) && !library_.path(item->text()).isEmpty());
  }
  listProperties();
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
    const Mapping suggested = TextureAssignment::suggestedMapping(graph, property, elements);
    mapping_->setCurrentIndex(mapping_->findData(static_cast<int>(suggested)));
  }
  mappingChanged();
}

void TextureDock::mappingChanged() {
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
  for (const QString& path : chosen_)
    if (selected.contains(path))
      order.append(path);
  for (const QString& path : selected)
    if (!order.contains(path))
      order.append(path);
  chosen_ = order;

  // What Apply would do, shown before it is done.
  TextureAssignment planned = assignment();
  QString error;
  const bool ok = !chosen_.isEmpty() && planned.preview(view_ ? view_->graph() : nullptr, &error);
  apply_->setEnabled(ok);
  if (chosen_.isEmpty()) {
    legend_->clear();
    showStatus("Click one or more textures: the values take them in the order clicked.", false);
  } else if (!ok) {
    legend_->clear();
    showStatus(error, true);
  } else {
    showLegend(planned);
    showStatus("Apply gives the elements the textures of the legend.", false);
  }
}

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

void TextureDock::showLegend(const TextureAssignment& assignment) {
  legend_->clear();
  for (const TextureAssignment::Group& group : assignment.groups()) {
    const QString sheet = QString::fromStdString(group.sheet);
    auto* row = new QTreeWidgetItem(legend_, {group.label.isEmpty() ? QString("(empty)") : group.label,
                                              QFileInfo(sheet).completeBaseName(),
                                              QString::number(group.count)});
    row->setIcon(1, thumbnail(sheet));
    row->setToolTip(1, sheet);
  }
}

void TextureDock::addFile() {
  const QString path = QFileDialog::getOpenFileName(this, "Add a texture", library_.folder(),
                                                    "Images (*.png *.jpg *.jpeg *.bmp *.gif)");
  if (path.isEmpty())
    return;
  QString error;
  if (TextureLibrary::firstFrame(path, &error).isNull()) {
    showStatus(error + '.', true);
    return;
  }
  addSheet(QFileInfo(path).completeBaseName(), QFileInfo(path).absoluteFilePath());
  sheets_->item(sheets_->count() - 1)->setSelected(true);
}

bool TextureDock::apply() {
  TextureAssignment assignment = this->assignment();
  QString error;
  if (!assignment.apply(view_ ? view_->graph() : nullptr, &error)) {
    showStatus(error, true);
    return false;
  }
  view_->draw();
  showLegend(assignment);
  unsigned total = 0;
  for (const TextureAssignment::Group& group : assignment.groups())
    total += group.count;
  const bool nodes = elements_->currentData().toInt() == static_cast<int>(Elements::Nodes);
  showStatus(QString("Textures set on %1 %2%3, in %4 %5.")
                 .arg(total)
                 .arg(nodes ? "node" : "edge")
                 .arg(total == 1 ? "" : "s")
                 .arg(assignment.groups().size())
                 .arg(assignment.groups().size() == 1 ? "group" : "groups"),
             false);
  return true;
}

void TextureDock::showStatus(const QString& text, bool error) {
  status_->setText(text);
  status_->setStyleSheet(error ? "color: #b00020;" : QString());
}

} // namespace omx::viewer
