#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "TypedGraphBuilder.h"

namespace omx::viewer {

// How a table's text is cut into records and fields.
struct TableDialect {
  enum class Kind {
    Delimited,  // one delimiter between fields, RFC 4180 quoting
    Whitespace, // runs of spaces and tabs between fields, '#' lines are comments
    Lgl,        // igraph's LGL: "# a" starts the edges of a, then "b [weight]" lines
  };
  Kind kind = Kind::Whitespace;
  char delimiter = ',';
  bool header = false;
  // What the dialect is, for messages and the import dialog: "comma-separated", ...
  QString describe() const;
};

// A table file in memory: its records and fields (cut as its detected or
// given dialect says), a name and a detected type per column. The file is
// mapped, not copied; quoted fields are unescaped into a buffer of their own.
class DelimitedTable {
public:
  using Type = TypedGraphBuilder::Type;

  // The dialect of a table whose text starts with head: the delimiter (tab,
  // semicolon, comma, in that order, when every sampled record has the same
  // number of them, at least one; else whitespace), LGL for igraph's
  // layout, and a header when the first record names an end column
  // (source, target, from, to, ...) or holds text above a column of numbers.
  static TableDialect detect(const QByteArray& head);

  // Reads the table at path in the dialect that its start shows (or the
  // given one). At most maxRows records when maxRows >= 0 (a preview).
  // False with "FILE:LINE: what is wrong" in *error.
  bool load(const QString& path, QString* error, qint64 maxRows = -1);
  bool load(const QString& path, const TableDialect& dialect, QString* error, qint64 maxRows = -1);

  const QString& path() const { return path_; }
  const TableDialect& dialect() const { return dialect_; }
  int columnCount() const { return static_cast<int>(names_.size()); }
  // The header's name of a column, or "column N" (from 1) without a header
  // (NCOL's and LGL's third column is "weight").
  const QString& columnName(int column) const { return names_[static_cast<std::size_t>(column)]; }
  // Long when every value of the column is an integer (one a double holds
  // exactly), Double when every one is a number, String otherwise; empty
  // cells are no value.
  Type columnType(int column) const { return types_[static_cast<std::size_t>(column)]; }
  // Whether every value of a column after the first two is a Python
  // dictionary, as NetworkX's write_edgelist writes an edge's attributes
  // ("1 2 {'weight': 3}"; a text column, named "attributes" without a
  // header). In a table separated by spaces such a dictionary is one field
  // to the end of its line.
  bool isAttributeColumn(int column) const { return attributes_[static_cast<std::size_t>(column)] != 0; }
  std::size_t rowCount() const { return rowStart_.empty() ? 0 : rowStart_.size() - 1; }
  // The line of the file on which a row starts.
  int line(std::size_t row) const { return lines_[row]; }
  // A cell's text, empty when the row is shorter.
  std::string_view cell(std::size_t row, int column) const {
    const std::size_t index = rowStart_[row] + static_cast<std::size_t>(column);
    if (column < 0 || index >= rowStart_[row + 1])
      return {};
    return text(cells_[index]);
  }

  // LGL's "# a" lines: the nodes they name (those without edges too), each
  // with the number of rows before it.
  std::size_t declaredCount() const { return declared_.size(); }
  std::size_t declaredBefore(std::size_t i) const { return declared_[i].first; }
  std::string_view declared(std::size_t i) const { return text(declared_[i].second); }

  // A number's value when text is one of that type (a double: any finite
  // number, also written with a decimal comma in a semicolon table).
  bool number(std::string_view text, Type type, double* value) const;
  // The number in a cell, as number() reads it; a cell of a column of that
  // detected type is not parsed again.
  bool number(std::size_t row, int column, Type type, double* value) const;
  // The numbers of a column of numbers, one per row (0 where the cell is
  // empty), handed over whole: number() then parses that column's cells
  // again. Empty for a column of text.
  std::vector<double> takeNumbers(int column);
  // Whether every row has a value in that column (no cell empty or missing).
  bool filled(int column) const { return filled_[static_cast<std::size_t>(column)] == rowCount(); }

private:
  struct Cell {
    std::uint64_t offset : 63;
    std::uint64_t own : 1; // in unescaped_, not in the file
    std::uint32_t size;
  };
  std::string_view text(const Cell& c) const {
    return c.own ? std::string_view(unescaped_.data() + c.offset, c.size) : std::string_view(data_ + c.offset, c.size);
  }
  bool cut(qint64 maxRows, QString* error);
  bool cutDelimited(qint64 maxRows, QString* error);
  bool cutWhitespace(qint64 maxRows, QString* error);
  void reserveFromHead();
  void endRow(int line);
  void typeCell(std::size_t row, std::size_t column, std::string_view text);
  void finishTypes();
  void nameColumns();

  QString path_;
  TableDialect dialect_;
  QFile file_;
  QByteArray copy_; // the bytes when the file cannot be mapped
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::string unescaped_;
  std::vector<Cell> cells_;
  std::vector<std::pair<std::size_t, Cell>> declared_;
  std::vector<std::uint32_t> rowStart_;
  std::vector<int> lines_;
  std::vector<QString> names_;
  std::vector<Type> types_;
  // Per column of numbers, the value of each row as typeCell() parsed it
  // (0 for an empty cell); empty for the others.
  std::vector<std::vector<double>> values_;
  // Per column, the number of rows with a value in it.
  std::vector<std::size_t> filled_;
  std::vector<char> attributes_;
  // While the rows are cut: per column, whether every value so far is a
  // Python dictionary; and the number of rows that the file's start
  // promises.
  std::vector<char> dicts_;
  std::size_t rowsExpected_ = 0;
};

} // namespace omx::viewer
