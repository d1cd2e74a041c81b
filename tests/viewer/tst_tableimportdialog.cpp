// File > Import table...'s column-mapping step: the uses preset from the
// detection, the user's choices in what OK reads, and OK only when the
// tables can be read as chosen.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "TableImportDialog.h"
#include "ViewerFixtures.h"

using omx::viewer::TableColumnUse;
using omx::viewer::TableImportDialog;
using Role = TableColumnUse::Role;
using Type = omx::viewer::TypedGraphBuilder::Type;

class tst_TableImportDialog : public QObject {
  Q_OBJECT

private slots:
  void presetsFromTheDetection();
  void choicesReachTheImport();
  void okOnlyWhenReadable();
};

namespace {

// The combo boxes that choose a column's use sit in row 0 of the preview, as cell widgets. Gives
// null if no table has that object name or the cell holds no combo box.
QComboBox* use(TableImportDialog& dialog, const char* preview, int column) {
  auto* table = dialog.findChild<QTableWidget*>(preview);
  return table ? qobject_cast<QComboBox*>(table->cellWidget(0, column)) : nullptr;
}

// Looks the button up anew at each call, so callers see its present state after a choice or a new
// file.
QPushButton* ok(TableImportDialog& dialog) {
  return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

} // namespace

void tst_TableImportDialog::presetsFromTheDetection() {
  TableImportDialog dialog;
  dialog.setEdgeFile(omx::test::fixture("tables/gephi-edges.csv"));
  dialog.setNodeFile(omx::test::fixture("tables/gephi-nodes.csv"));
  QStringList edgeUses, nodeUses;
  // Both fixtures have six columns; each preset is read as the text the user would see in the
  // combo box.
  for (int c = 0; c < 6; ++c) {
    edgeUses << use(dialog, "edgePreview", c)->currentText();
    nodeUses << use(dialog, "nodePreview", c)->currentText();
  }
  QCOMPARE(edgeUses.join('|'), QString("source|target|property: text|property: integer|property: text|property: number"));
  QCOMPARE(nodeUses.join('|'),
           QString("id|property: text|x (position)|y (position)|property: integer|property: integer"));
  QCOMPARE(dialog.findChild<QLabel*>("edgeStatus")->text(), QString("comma-separated, 4 rows, a header"));
  // The use row, then the first rows of the table.
  auto* preview = dialog.findChild<QTableWidget*>("nodePreview");
  // One row of combo boxes and five records. Row 2 is therefore the second record, and its column
  // 1 holds that node's label.
  QCOMPARE(preview->rowCount(), 1 + 5);
  QCOMPARE(preview->item(2, 1)->text(), QString("Two"));
  QVERIFY(ok(dialog)->isEnabled());
}

void tst_TableImportDialog::choicesReachTheImport() {
  TableImportDialog dialog;
  dialog.setEdgeFile(omx::test::fixture("tables/gephi-edges.csv"));
  // Column 2 was preset to text and column 3 to integer, so both calls change a preset; the other
  // columns stay as detected.
  use(dialog, "edgePreview", 2)->setCurrentText("ignore");
  use(dialog, "edgePreview", 3)->setCurrentText("property: text");
  dialog.findChild<QCheckBox*>("directed")->setChecked(false);
  const omx::viewer::TableImport import = dialog.import();
  QCOMPARE(import.edgeFile, omx::test::fixture("tables/gephi-edges.csv"));
  QVERIFY(import.nodeFile.isEmpty());
  QCOMPARE(import.directed, false);
  QCOMPARE(import.edgeColumns.size(), std::size_t(6));
  // Columns 0 and 5 were not touched and must still carry the detected source role and real type
  // beside the changed ones.
  QCOMPARE(import.edgeColumns[0].role, Role::Source);
  QCOMPARE(import.edgeColumns[2].role, Role::Ignore);
  QCOMPARE(import.edgeColumns[3].role, Role::Property);
  QCOMPARE(import.edgeColumns[3].type, Type::String);
  QCOMPARE(import.edgeColumns[5].type, Type::Double);
}

// Walks one dialog through a chain of states, each built on the one before: no file, a broken
// file, a readable one, then wrong and corrected column choices.
void tst_TableImportDialog::okOnlyWhenReadable() {
  TableImportDialog dialog;
  QVERIFY(!ok(dialog)->isEnabled());
  dialog.setEdgeFile(omx::test::fixture("tables/unclosed-quote.csv"));
  QVERIFY(!ok(dialog)->isEnabled());
  QVERIFY2(dialog.findChild<QLabel*>("edgeStatus")->text().contains("a quoted field is not closed"),
           qPrintable(dialog.findChild<QLabel*>("edgeStatus")->text()));
  dialog.setEdgeFile(omx::test::fixture("tables/igraph.ncol"));
  QVERIFY(ok(dialog)->isEnabled());
  // Column 0 is still the source, so there are now two sources and no target. Making column 0 the
  // target next completes a swapped but valid pair.
  use(dialog, "edgePreview", 1)->setCurrentText("source");
  QVERIFY(!ok(dialog)->isEnabled());
  QCOMPARE(ok(dialog)->toolTip(), QString("The edge table needs one source and one target column."));
  use(dialog, "edgePreview", 0)->setCurrentText("target");
  QVERIFY(ok(dialog)->isEnabled());
  dialog.setNodeFile(omx::test::fixture("tables/gephi-nodes.csv"));
  // Takes away the node table's only id column while the edge table stays valid, so the tool tip
  // must name the node table.
  use(dialog, "nodePreview", 0)->setCurrentText("property: text");
  QCOMPARE(ok(dialog)->toolTip(), QString("The node table needs one id column."));
}

// Widgets need a full QApplication, unlike the tests that run without a GUI.
QTEST_MAIN(tst_TableImportDialog)
#include "tst_tableimportdialog.moc"
