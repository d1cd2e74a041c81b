/*
 * Lets the user pick an edge table and an optional node table, previews each, and turns the
 * choices into a TableImport. Each side goes through load(), which detects the columns and puts
 * one combo box per column into row 0 of the preview; those boxes are the only record of the
 * chosen uses. uses() reads them back, both for updateOk(), which enables or disables OK, and for
 * import(), which hands the choices over. The parsed table is dropped when load() returns, so
 * import() passes on paths and uses, not data.
 */
#include "TableImportDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace omx::viewer {
namespace {

using Role = TableColumnUse::Role;
using Type = TypedGraphBuilder::Type;

// The choices of a column's combo box, in its order.
struct Choice {
  const char* text;
  TableColumnUse use;
  bool forNodes;
  bool forEdges;
};
// Combo items carry an index into this array as their data, so uses() finds the choice whichever
// subset a side shows. In an edge table's box "property: integer" is the third item but carries 5.
const Choice Choices[] = {
    {"source", {Role::Source, Type::String}, false, true},
    {"target", {Role::Target, Type::String}, false, true},
    {"id", {Role::Id, Type::String}, true, false},
    {"x (position)", {Role::X, Type::Double}, true, false},
    {"y (position)", {Role::Y, Type::Double}, true, false},
    {"property: integer", {Role::Property, Type::Long}, true, true},
    {"property: number", {Role::Property, Type::Double}, true, true},
    {"property: boolean", {Role::Property, Type::Boolean}, true, true},
    {"property: text", {Role::Property, Type::String}, true, true},
    {"attributes (a Python dictionary)", {Role::Attributes, Type::String}, true, true},
    {"ignore", {Role::Ignore, Type::String}, true, true},
};

// The type counts for properties alone: {Source, Long} matches the "source" choice although that
// is listed with String.
bool same(const TableColumnUse& a, const TableColumnUse& b) {
  return a.role == b.role && (a.role != Role::Property || a.type == b.type);
}

} // namespace

TableImportDialog::TableImportDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Import table");
  auto* layout = new QVBoxLayout(this);
  build(&edges_, "Edge table", false, layout);
  build(&nodes_, "Node table (optional)", true, layout);
  directed_ = new QCheckBox("Directed edges, from source to target", this);
  directed_->setObjectName("directed");
  directed_->setChecked(true);
  layout->addWidget(directed_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Needs ok_ and both previews, so it comes after they are made. With no table loaded yet it
  // disables OK.
  updateOk();
  resize(760, 560);
}

// The click handler keeps the side pointer, so it has to point to edges_ or nodes_, which live as
// long as the dialog, and not to a local Side.
void TableImportDialog::build(Side* side, const QString& title, bool nodes, QVBoxLayout* layout) {
  side->nodes = nodes;
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(title + ':', this));
  side->file = new QLineEdit(this);
  side->file->setObjectName(nodes ? "nodeFile" : "edgeFile");
  side->file->setReadOnly(true);
  row->addWidget(side->file, 1);
  auto* browse = new QPushButton("Choose...", this);
  row->addWidget(browse);
  layout->addLayout(row);
  side->status = new QLabel(this);
  side->status->setObjectName(nodes ? "nodeStatus" : "edgeStatus");
  side->status->setWordWrap(true);
  layout->addWidget(side->status);
  side->preview = new QTableWidget(this);
  side->preview->setObjectName(nodes ? "nodePreview" : "edgePreview");
  side->preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(side->preview, 1);
  connect(browse, &QPushButton::clicked, this, [this, side] {
    const QString path = QFileDialog::getOpenFileName(this, side->nodes ? "Node table" : "Edge table", QString(),
                                                      "Tables (*.csv *.tsv *.txt *.edges *.edgelist *.ncol *.lgl);;"
                                                      "All files (*)");
    // Cancelling the file dialog returns an empty path, and the table shown before stays.
    if (!path.isEmpty())
      load(side, path);
  });
}

void TableImportDialog::setEdgeFile(const QString& path) {
  load(&edges_, path);
}

void TableImportDialog::setNodeFile(const QString& path) {
  load(&nodes_, path);
}

// The whole table is read, so that the column types suggested are those of
// every row, not only of the rows shown.
void TableImportDialog::load(Side* side, const QString& path) {
  side->file->setText(path);
  // Dropping all rows and columns removes the old combo boxes too. After a failed load uses()
  // therefore returns an empty list: a failing edge file disables OK, a failing node file counts
  // as no node table.
  side->preview->clear();
  side->preview->setRowCount(0);
  side->preview->setColumnCount(0);
  DelimitedTable table;
  QString error;
  if (!table.load(path, &error)) {
    side->status->setText(error);
    updateOk();
    return;
  }
  side->status->setText(QString("%1, %2 rows%3")
                            .arg(table.dialect().describe())
                            .arg(table.rowCount())
                            .arg(table.dialect().header ? ", a header" : ", no header"));
  const std::vector<TableColumnUse> uses = TableImport::defaultUses(table, side->nodes);
  // A table of 500 rows gives 8 here and a preview of 9 rows: row 0 holds the combo boxes, so
  // table row r lands in preview row r + 1.
  const int rows = static_cast<int>(std::min<std::size_t>(table.rowCount(), PreviewRows));
  side->preview->setColumnCount(table.columnCount());
  side->preview->setRowCount(rows + 1);
  QStringList names;
  for (int c = 0; c < table.columnCount(); ++c) {
    names << table.columnName(c);
    auto* use = new QComboBox(side->preview);
    use->setObjectName(QString("use%1").arg(c));
    for (const Choice& choice : Choices) {
      if (side->nodes ? choice.forNodes : choice.forEdges) {
        use->addItem(choice.text, static_cast<int>(&choice - Choices));
        // Qt selects the first item added to an empty box by itself, so a use that matched no
        // choice would show as that first one.
        if (same(choice.use, uses[static_cast<std::size_t>(c)]))
          use->setCurrentIndex(use->count() - 1);
      }
    }
    // Connected only after the preset: a signal while the columns are being filled would run
    // uses(), which dereferences the box of each column, before the later columns have one.
    connect(use, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TableImportDialog::updateOk);
    side->preview->setCellWidget(0, c, use);
    for (int r = 0; r < rows; ++r) {
      const std::string_view cell = table.cell(static_cast<std::size_t>(r), c);
      side->preview->setItem(r + 1, c, new QTableWidgetItem(QString::fromUtf8(cell.data(), static_cast<int>(cell.size()))));
    }
  }
  side->preview->setHorizontalHeaderLabels(names);
  QStringList rowNames{"use"};
  for (int r = 0; r < rows; ++r)
    rowNames << QString::number(r + 1);
  side->preview->setVerticalHeaderLabels(rowNames);
  side->preview->resizeColumnsToContents();
  updateOk();
}

// One use per preview column, in column order; empty when no table shows. Relies on load() having
// put a box in row 0 of each column. The result is the entry of Choices, so a detected type is not
// carried along for an id or source column.
std::vector<TableColumnUse> TableImportDialog::uses(const Side& side) const {
  std::vector<TableColumnUse> out;
  for (int c = 0; c < side.preview->columnCount(); ++c) {
    const auto* use = qobject_cast<const QComboBox*>(side.preview->cellWidget(0, c));
    out.push_back(Choices[use->currentData().toInt()].use);
  }
  return out;
}

TableImport TableImportDialog::import() const {
  TableImport import;
  import.edgeFile = edges_.file->text();
  import.edgeColumns = uses(edges_);
  // The columns and not the path tell whether there is a node table: load() shows the path even of
  // a file that could not be read.
  if (nodes_.preview->columnCount() > 0) {
    import.nodeFile = nodes_.file->text();
    import.nodeColumns = uses(nodes_);
  }
  import.directed = directed_->isChecked();
  return import;
}

// OK reads the tables once an edge table shows with one source and one
// target column, and a node table, if any, with one id column.
void TableImportDialog::updateOk() {
  const auto count = [](const std::vector<TableColumnUse>& uses, Role role) {
    return std::count_if(uses.begin(), uses.end(), [role](const TableColumnUse& u) { return u.role == role; });
  };
  const std::vector<TableColumnUse> edgeUses = uses(edges_);
  const std::vector<TableColumnUse> nodeUses = uses(nodes_);
  // The first problem found becomes the tooltip of the disabled button. Two source columns are
  // refused just as none is, since the count has to be exactly one.
  QString problem;
  if (edgeUses.empty())
    problem = "Choose an edge table.";
  else if (count(edgeUses, Role::Source) != 1 || count(edgeUses, Role::Target) != 1)
    problem = "The edge table needs one source and one target column.";
  else if (!nodeUses.empty() && count(nodeUses, Role::Id) != 1)
    problem = "The node table needs one id column.";
  ok_->setEnabled(problem.isEmpty());
  ok_->setToolTip(problem);
}

} // namespace omx::viewer
