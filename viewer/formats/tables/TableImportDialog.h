#pragma once

#include <vector>

#include <QDialog>

#include "DelimitedTable.h"
#include "TableImport.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace omx::viewer {

// File > Import table...: an edge table and optionally a node table, a
// preview of their first rows, and per column what it is (source, target,
// id, x, y, a property of a type, ignored), preset from the detection;
// whether the edges are directed. import() is what OK asks to read.
class TableImportDialog : public QDialog {
  Q_OBJECT

public:
  explicit TableImportDialog(QWidget* parent = nullptr);

  // Shows a table and its detected column uses; a file that cannot be read
  // leaves the preview empty, with the reason shown.
  void setEdgeFile(const QString& path);
  void setNodeFile(const QString& path);
  // The tables and the column uses as chosen.
  TableImport import() const;

  // The preview's rows.
  static constexpr int PreviewRows = 8;

private:
  struct Side {
    QLineEdit* file = nullptr;
    QLabel* status = nullptr;
    QTableWidget* preview = nullptr;
    bool nodes = false;
  };
  void build(Side* side, const QString& title, bool nodes, QVBoxLayout* layout);
  void load(Side* side, const QString& path);
  std::vector<TableColumnUse> uses(const Side& side) const;
  void updateOk();

  Side edges_;
  Side nodes_;
  QCheckBox* directed_ = nullptr;
  QPushButton* ok_ = nullptr;
};

} // namespace omx::viewer
