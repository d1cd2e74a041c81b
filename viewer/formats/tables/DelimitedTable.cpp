#include "DelimitedTable.h"

#include "PythonDict.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <QFileInfo>

#include <simdjson.h>

#include "FileHead.h"
#include "PlainNumber.h"
#include "PythonDict.h"

namespace omx::viewer {
namespace {

constexpr int SampleLines = 50;
// How much of a file's start the detection looks at; a shorter head is the
// whole file.
constexpr int HeadBytes = 64 * 1024;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The lines of head, the last one (perhaps cut short) left out when head
// does not end a line; '#' comment lines and blank ones too.
std::vector<std::string_view> sampleLines(const QByteArray& head, int count, bool* lgl) {
  std::vector<std::string_view> lines;
  std::string_view text(head.constData(), static_cast<std::size_t>(head.size()));
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  int hashLines = 0, oneTokenHash = 0, firstIsHash = -1;
  while (!text.empty() && static_cast<int>(lines.size()) < count) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos && head.size() >= HeadBytes)
      break;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first]))
      ++first;
    if (first == line.size())
      continue;
    if (line[first] == '#') {
      if (firstIsHash < 0)
        firstIsHash = lines.empty() ? 1 : 0;
      ++hashLines;
      std::string_view rest = line.substr(first + 1);
      while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
      while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
      if (!rest.empty() && std::none_of(rest.begin(), rest.end(), isBlank))
        ++oneTokenHash;
      continue;
    }
    if (firstIsHash < 0)
      firstIsHash = 0;
    lines.push_back(line);
  }
  // LGL: the file starts with "# a", and every '#' line names one node.
  *lgl = firstIsHash == 1 && hashLines > 0 && oneTokenHash == hashLines;
  return lines;
}

// How many times c separates fields in each record of text (records end at
// line breaks outside double quotes), for up to count records; the last
// record is left out when text does not end it. Blank lines and '#' lines
// before the first record are passed over.
std::vector<int> delimiterCounts(std::string_view text, char c, int count) {
  std::vector<int> counts;
  bool quoted = false;
  bool started = false;
  bool lineStart = true;
  int here = 0;
  bool content = false;
  for (std::size_t i = 0; i < text.size() && static_cast<int>(counts.size()) < count; ++i) {
    const char ch = text[i];
    if (!started && lineStart && ch == '#') {
      const std::size_t end = text.find('\n', i);
      if (end == std::string_view::npos)
        break;
      i = end;
      continue;
    }
    lineStart = false;
    if (ch == '"') {
      quoted = !quoted;
      content = true;
    } else if (ch == c && !quoted) {
      ++here;
      content = true;
    } else if (ch == '\n' && !quoted) {
      if (content)
        counts.push_back(here);
      started = started || content;
      here = 0;
      content = false;
      lineStart = true;
    } else if (ch != '\r') {
      content = true;
    }
  }
  return counts;
}

std::vector<std::string_view> splitSample(std::string_view line, const TableDialect& dialect) {
  std::vector<std::string_view> fields;
  if (dialect.kind != TableDialect::Kind::Delimited) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && isBlank(line[i]))
        ++i;
      const std::size_t start = i;
      while (i < line.size() && !isBlank(line[i]))
        ++i;
      if (i > start)
        fields.push_back(line.substr(start, i - start));
    }
    return fields;
  }
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"')
      quoted = !quoted;
    if (i == line.size() || (line[i] == dialect.delimiter && !quoted)) {
      std::string_view field = line.substr(start, i - start);
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
      fields.push_back(field);
      start = i + 1;
    }
  }
  return fields;
}

bool isEndName(std::string_view field) {
  static const char* names[] = {"source", "target", "from", "to", "src", "dst", "dest", "destination",
                                "node1", "node2", "source node", "target node", "id1", "id2", "id", "label",
                                "weight"};
  const QString name = QString::fromUtf8(field.data(), static_cast<int>(field.size())).trimmed().toLower();
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
}

// Whether a field is a number; in a semicolon table also one written with a
// decimal comma, as spreadsheets of many languages write them.
bool looksNumeric(std::string_view field, char delimiter) {
  if (field.empty())
    return false;
  std::string text(field);
  if (delimiter == ';' && text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1)
    std::replace(text.begin(), text.end(), ',', '.');
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value) && text.find_first_of("xXpP") == std::string::npos;
}

// Whether a line is "u v {...}", as NetworkX's write_edgelist writes an
// edge with its attributes: two fields, then a Python dictionary.
bool isEdgeWithAttributes(std::string_view line) {
  std::size_t i = 0;
  for (int field = 0; field < 2; ++field) {
    while (i < line.size() && isBlank(line[i]))
      ++i;
    if (i == line.size() || line[i] == '{')
      return false;
    while (i < line.size() && !isBlank(line[i]))
      ++i;
  }
  return PythonDict::looksLikeOne(line.substr(i));
}

} // namespace

QString TableDialect::describe() const {
  switch (kind) {
  case Kind::Lgl: return "LGL (igraph)";
  case Kind::Whitespace: return "separated by spaces";
  case Kind::Delimited:
    return delimiter == '\t' ? "tab-separated" : delimiter == ';' ? "semicolon-separated" : "comma-separated";
  }
  return QString();
}

TableDialect DelimitedTable::detect(const QByteArray& head) {
  TableDialect dialect;
  bool lgl = false;
  const std::vector<std::string_view> lines = sampleLines(head, SampleLines, &lgl);
  if (lgl) {
    dialect.kind = TableDialect::Kind::Lgl;
    return dialect;
  }
  // The commas between a dictionary's items are no delimiter.
  if (!lines.empty() && std::all_of(lines.begin(), lines.end(), isEdgeWithAttributes))
    return dialect;
  std::string_view text(head.constData(), static_cast<std::size_t>(head.size()));
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  for (char delimiter : {'\t', ';', ','}) {
    std::string withEnd;
    std::string_view sample = text;
    // A whole file's last line is a record; a head's is cut short.
    if (!sample.empty() && sample.back() != '\n' && head.size() < HeadBytes) {
      withEnd = std::string(sample) + '\n';
      sample = withEnd;
    }
    const std::vector<int> counts = delimiterCounts(sample, delimiter, SampleLines);
    const bool consistent = !counts.empty() && counts.front() > 0 &&
                            std::all_of(counts.begin(), counts.end(), [&](int n) { return n == counts.front(); });
    if (consistent) {
      dialect.kind = TableDialect::Kind::Delimited;
      dialect.delimiter = delimiter;
      break;
    }
  }
  if (lines.empty())
    return dialect;
  // Records whose quoted field goes on over the next lines end the sample.
  std::size_t whole = 0;
  while (whole < lines.size() && std::count(lines[whole].begin(), lines[whole].end(), '"') % 2 == 0)
    ++whole;
  const std::vector<std::string_view> first = splitSample(lines[0], dialect);
  bool header = std::any_of(first.begin(), first.end(), isEndName);
  if (!header && dialect.kind == TableDialect::Kind::Delimited && whole > 1) {
    // Text above a column that holds numbers only is its name.
    for (std::size_t c = 0; c < first.size() && !header; ++c) {
      if (looksNumeric(first[c], dialect.delimiter))
        continue;
      bool numbers = true;
      int seen = 0;
      for (std::size_t l = 1; l < whole && numbers; ++l) {
        const std::vector<std::string_view> fields = splitSample(lines[l], dialect);
        if (c < fields.size() && fields[c].empty())
          continue;
        numbers = c < fields.size() && looksNumeric(fields[c], dialect.delimiter);
        ++seen;
      }
      header = numbers && seen > 0;
    }
  }
  dialect.header = header;
  return dialect;
}

bool DelimitedTable::load(const QString& path, QString* error, qint64 maxRows) {
  QByteArray head;
  QString reason;
  bool compressed = false;
  if (!FileHead::read(path, HeadBytes, &head, &compressed, &reason)) {
    *error = QString("%1: cannot open the file (%2)").arg(path, reason);
    return false;
  }
  return load(path, detect(head), error, maxRows);
}

bool DelimitedTable::load(const QString& path, const TableDialect& dialect, QString* error, qint64 maxRows) {
  path_ = path;
  dialect_ = dialect;
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly)) {
    *error = QString("%1: cannot open the file (%2)").arg(path, file_.errorString());
    return false;
  }
  size_ = static_cast<std::size_t>(file_.size());
  uchar* mapped = size_ > 0 ? file_.map(0, file_.size()) : nullptr;
  if (mapped) {
    data_ = reinterpret_cast<const char*>(mapped);
  } else {
    // A pipe, or a file that cannot be mapped: read it.
    copy_ = file_.readAll();
    if (file_.error() != QFileDevice::NoError) {
      *error = QString("%1: cannot read the file (%2)").arg(path, file_.errorString());
      return false;
    }
    data_ = copy_.constData();
    size_ = static_cast<std::size_t>(copy_.size());
  }
  if (FileHead::isGzip(QByteArray::fromRawData(data_, static_cast<int>(std::min<std::size_t>(size_, 4))))) {
    *error = QString("%1: a compressed table, which the viewer does not read: inflate it first (gunzip)").arg(path);
    return false;
  }
  if (std::memchr(data_, '\0', size_)) {
    const auto at = static_cast<const char*>(std::memchr(data_, '\0', size_)) - data_;
    *error = QString("%1:%2: a NUL byte: not a text table")
                 .arg(path)
                 .arg(std::count(data_, data_ + at, '\n') + 1);
    return false;
  }
  if (!simdjson::validate_utf8(data_, size_)) {
    // The line of the first bytes that are not UTF-8, found only then.
    const char* line = data_;
    int number = 1;
    for (;;) {
      const char* end = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(data_ + size_ - line)));
      if (!end || !simdjson::validate_utf8(line, static_cast<std::size_t>(end - line)))
        break;
      line = end + 1;
      ++number;
    }
    *error = QString("%1:%2: bytes that are not UTF-8: a table is read as UTF-8 text").arg(path_).arg(number);
    return false;
  }
  if (!cut(maxRows, error))
    return false;
  nameColumns();
  finishTypes();
  return true;
}

void DelimitedTable::endRow(int line) {
  const std::size_t raw = lines_.size();
  lines_.push_back(line);
  const std::uint32_t first = rowStart_.back();
  rowStart_.push_back(static_cast<std::uint32_t>(cells_.size()));
  // The header names the columns; every other row is typed as it is cut,
  // while its cells are at hand.
  if (raw == 0 && dialect_.header)
    return;
  const std::size_t row = raw - (dialect_.header ? 1 : 0);
  for (std::size_t c = 0; first + c < cells_.size(); ++c)
    typeCell(row, c, text(cells_[first + c]));
}

// Room for the cells and rows that the file's start promises for the
// whole file, so that the tables are not copied as they grow; a guess too
// high costs address space only, never touched.
void DelimitedTable::reserveFromHead() {
  const std::size_t head = std::min<std::size_t>(size_, HeadBytes);
  if (head == 0)
    return;
  const bool delimited = dialect_.kind == TableDialect::Kind::Delimited;
  std::size_t separators = 1, lineEnds = 1;
  for (std::size_t i = 0; i < head; ++i) {
    const char c = data_[i];
    lineEnds += c == '\n';
    separators += c == '\n' || (delimited ? c == dialect_.delimiter : isBlank(c));
  }
  const auto scaled = [&](std::size_t n) { return std::min<std::size_t>(size_ + 1, n * (size_ / head + 1) + 16); };
  try {
    cells_.reserve(scaled(separators));
    rowStart_.reserve(scaled(lineEnds) + 1);
    lines_.reserve(scaled(lineEnds));
    rowsExpected_ = scaled(lineEnds);
  } catch (const std::bad_alloc&) {
    // A start far denser than the rest of a huge file can promise more
    // than there is room for: the tables then grow as the rows come.
    rowsExpected_ = 0;
  }
}

bool DelimitedTable::cut(qint64 maxRows, QString* error) {
  rowStart_.assign(1, 0);
  if (size_ >= 3 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0) {
    data_ += 3;
    size_ -= 3;
  }
  if (maxRows < 0)
    reserveFromHead();
  const bool ok = dialect_.kind == TableDialect::Kind::Delimited ? cutDelimited(maxRows, error)
                                                                  : cutWhitespace(maxRows, error);
  if (!ok)
    return false;
  if (cells_.size() >= UINT32_MAX) {
    *error = QString("%1: more than %2 cells, more than the viewer reads").arg(path_).arg(UINT32_MAX);
    return false;
  }
  return true;
}

// RFC 4180: a field in double quotes may hold the delimiter, line breaks and
// doubled quotes; leading '#' lines before the first record are comments.
bool DelimitedTable::cutDelimited(qint64 maxRows, QString* error) {
  const char* p = data_;
  const char* end = data_ + size_;
  int line = 1;
  bool started = false;
  std::size_t rows = 0;
  while (p < end && (maxRows < 0 || rows < static_cast<std::size_t>(maxRows))) {
    if (!started && *p == '#') {
      const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      p = eol ? eol + 1 : end;
      ++line;
      continue;
    }
    if (*p == '\n' || (*p == '\r' && p + 1 < end && p[1] == '\n')) {
      p += *p == '\n' ? 1 : 2;
      ++line;
      continue;
    }
    started = true;
    const int recordLine = line;
    const std::size_t firstCell = cells_.size();
    bool more = true;
    while (more) {
      if (p < end && *p == '"') {
        const int quoteLine = line;
        ++p;
        const std::size_t start = unescaped_.size();
        for (;;) {
          const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
          if (!q) {
            cells_.resize(firstCell);
            *error = QString("%1:%2: a quoted field is not closed: its closing '\"' is missing")
                         .arg(path_)
                         .arg(quoteLine);
            return false;
          }
          line += static_cast<int>(std::count(p, q, '\n'));
          unescaped_.append(p, q);
          p = q + 1;
          if (p < end && *p == '"') {
            unescaped_.push_back('"');
            ++p;
            continue;
          }
          break;
        }
        cells_.push_back({start, 1, static_cast<std::uint32_t>(unescaped_.size() - start)});
        if (p < end && *p != dialect_.delimiter && *p != '\n' && *p != '\r') {
          *error = QString("%1:%2: text after a quoted field's closing '\"'; a quote inside a field is doubled "
                           "(\"\")")
                       .arg(path_)
                       .arg(line);
          return false;
        }
      } else {
        const char* start = p;
        while (p < end && *p != dialect_.delimiter && *p != '\n' && *p != '\r')
          ++p;
        cells_.push_back({static_cast<std::uint64_t>(start - data_), 0, static_cast<std::uint32_t>(p - start)});
      }
      if (p < end && *p == dialect_.delimiter) {
        ++p;
      } else {
        if (p < end && *p == '\r')
          ++p;
        if (p < end && *p == '\n') {
          ++p;
          ++line;
        }
        more = false;
      }
    }
    (void)recordLine;
    endRow(recordLine);
    ++rows;
  }
  return true;
}

// Whitespace-separated edge lists, NCOL and LGL: '#' starts a comment line
// (in LGL, "# a" names the node whose edges follow).
bool DelimitedTable::cutWhitespace(qint64 maxRows, QString* error) {
  const char* p = data_;
  const char* end = data_ + size_;
  int line = 0;
  std::size_t rows = 0;
  Cell lglSource{0, 0, 0};
  bool haveSource = false;
  const bool lgl = dialect_.kind == TableDialect::Kind::Lgl;
  while (p < end && (maxRows < 0 || rows < static_cast<std::size_t>(maxRows))) {
    ++line;
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = eol ? eol : end;
    const char* next = eol ? eol + 1 : end;
    if (stop > p && stop[-1] == '\r')
      --stop;
    const char* q = p;
    while (q < stop && isBlank(*q))
      ++q;
    if (q == stop) {
      p = next;
      continue;
    }
    if (*q == '#') {
      if (lgl) {
        ++q;
        while (q < stop && isBlank(*q))
          ++q;
        const char* name = q;
        while (q < stop && !isBlank(*q))
          ++q;
        if (q == name) {
          *error = QString("%1:%2: LGL: '#' names no node").arg(path_).arg(line);
          return false;
        }
        lglSource = {static_cast<std::uint64_t>(name - data_), 0, static_cast<std::uint32_t>(q - name)};
        haveSource = true;
        declared_.emplace_back(rows, lglSource);
      }
      p = next;
      continue;
    }
    if (lgl) {
      if (!haveSource) {
        *error = QString("%1:%2: LGL: an edge before the first '# node' line").arg(path_).arg(line);
        return false;
      }
      cells_.push_back(lglSource);
    }
    std::size_t fields = 0;
    while (q < stop) {
      const char* start = q;
      if (!lgl && fields >= 2 && *q == '{') {
        // A Python dictionary of attributes, blanks and all, is one field;
        // its runs of blanks are one space, as NetworkX's read_edgelist
        // joins the fields it split.
        const char* last = stop;
        while (last > q && isBlank(last[-1]))
          --last;
        const std::size_t from = unescaped_.size();
        for (const char* c = q; c < last; ++c)
          if (!isBlank(*c))
            unescaped_ += *c;
          else if (!isBlank(c[-1]))
            unescaped_ += ' ';
        cells_.push_back({from, 1, static_cast<std::uint32_t>(unescaped_.size() - from)});
        break;
      }
      while (q < stop && !isBlank(*q))
        ++q;
      cells_.push_back({static_cast<std::uint64_t>(start - data_), 0, static_cast<std::uint32_t>(q - start)});
      ++fields;
      while (q < stop && isBlank(*q))
        ++q;
    }
    endRow(line);
    ++rows;
    p = next;
  }
  return true;
}

void DelimitedTable::nameColumns() {
  std::size_t width = 0;
  for (std::size_t r = 0; r < rowCount(); ++r)
    width = std::max<std::size_t>(width, rowStart_[r + 1] - rowStart_[r]);
  names_.clear();
  if (dialect_.header && rowCount() > 0) {
    for (std::size_t c = 0; c < rowStart_[1]; ++c) {
      const std::string_view text = cell(0, static_cast<int>(c));
      names_.push_back(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
    // The header is a name per column, not a row.
    rowStart_.erase(rowStart_.begin());
    lines_.erase(lines_.begin());
  }
  for (std::size_t c = names_.size(); c < width; ++c)
    // A third column without a name is the weight, as NetworkX's weighted
    // edge lists and NCOL and LGL have it.
    names_.push_back(c == 2 && !dialect_.header ? QString("weight") : QString("column %1").arg(c + 1));
  for (std::size_t c = 0; c < names_.size(); ++c)
    if (names_[c].isEmpty())
      names_[c] = QString("column %1").arg(c + 1);
}

bool DelimitedTable::number(std::string_view text, Type type, double* value) const {
  if (text.empty())
    return false;
  if (type == Type::Long) {
    long long v = 0;
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), v);
    // Only integers that a double holds exactly are numbers: the others
    // would not read back as written.
    if (ec != std::errc() || ptr != text.data() + text.size() || v > (1LL << 53) || v < -(1LL << 53))
      return false;
    *value = static_cast<double>(v);
    return true;
  }
  // Most cells are plain numbers: those are parsed without a copy, as
  // strtod would read them; integers past 15 digits take the long way.
  if (text.size() <= 15 || text.find_first_of(".eE") != std::string_view::npos) {
    double plain = 0.0;
    if (plainDouble(text, &plain)) {
      *value = plain;
      return true;
    }
  }
  std::string copy(text);
  if (dialect_.kind == TableDialect::Kind::Delimited && dialect_.delimiter == ';' &&
      copy.find('.') == std::string::npos && std::count(copy.begin(), copy.end(), ',') == 1)
    std::replace(copy.begin(), copy.end(), ',', '.');
  // An integer beyond what a double holds exactly would not read back as
  // written: it is text.
  const std::size_t digits = copy.front() == '-' || copy.front() == '+' ? 1 : 0;
  if (copy.size() > digits + 15 && copy.find_first_not_of("0123456789", digits) == std::string::npos &&
      !number(text, Type::Long, value))
    return false;
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(v) || isBlank(copy.front()) ||
      copy.find_first_of("xXpP") != std::string::npos)
    return false;
  *value = v;
  return true;
}

std::vector<double> DelimitedTable::takeNumbers(int column) {
  std::vector<double> numbers;
  numbers.swap(values_[static_cast<std::size_t>(column)]);
  return numbers;
}

bool DelimitedTable::number(std::size_t row, int column, Type type, double* value) const {
  const auto c = static_cast<std::size_t>(column);
  if (c < values_.size() && !values_[c].empty() && types_[c] == type) {
    if (cell(row, column).empty())
      return false;
    *value = values_[c][row];
    return true;
  }
  return number(cell(row, column), type, value);
}

// A column's type as its rows show it, cell by cell: integers until a cell
// is not one, numbers until a cell is not one, text after that; each number
// parsed once. When a column of integers turns out to hold doubles, those
// before are read again as doubles: "-0" is 0 as an integer, -0 as a
// double. Empty cells are no value.
void DelimitedTable::typeCell(std::size_t row, std::size_t column, std::string_view text) {
  if (column >= types_.size()) {
    types_.resize(column + 1, Type::Long);
    values_.resize(column + 1);
    dicts_.resize(column + 1, 1);
    filled_.resize(column + 1, 0);
    try {
      values_[column].reserve(rowsExpected_);
    } catch (const std::bad_alloc&) {
      // Only a hint: the values then grow as the rows come.
    }
  }
  if (text.empty())
    return;
  ++filled_[column];
  if (dicts_[column] && (column < 2 || !PythonDict::looksLikeOne(text)))
    dicts_[column] = 0;
  Type& type = types_[column];
  if (type == Type::String)
    return;
  std::vector<double>& values = values_[column];
  if (values.size() <= row) {
    values.resize(row, 0.0);
    values.push_back(0.0);
  }
  if (type == Type::Long && !number(text, Type::Long, &values[row])) {
    type = Type::Double;
    const std::size_t firstRaw = dialect_.header ? 1 : 0;
    for (std::size_t before = 0; before < row; ++before) {
      const std::size_t raw = before + firstRaw;
      const std::size_t index = rowStart_[raw] + column;
      if (index < rowStart_[raw + 1] && cells_[index].size > 0)
        number(this->text(cells_[index]), Type::Double, &values[before]);
    }
  }
  if (type == Type::Double && !number(text, Type::Double, &values[row])) {
    type = Type::String;
    std::vector<double>().swap(values);
  }
}

// The types of the columns that typeCell() found, over every column that
// a row or the header has; a column after the first two whose every value
// is a Python dictionary is one of attributes.
void DelimitedTable::finishTypes() {
  const std::size_t width = names_.size();
  types_.resize(width, Type::Long);
  values_.resize(width);
  dicts_.resize(width, 1);
  filled_.resize(width, 0);
  attributes_.assign(width, 0);
  for (std::size_t c = 0; c < width; ++c) {
    if (c >= 2 && rowCount() > 0 && dicts_[c]) {
      types_[c] = Type::String;
      attributes_[c] = 1;
      if (!dialect_.header)
        names_[c] = "attributes";
    }
    if (types_[c] == Type::String)
      std::vector<double>().swap(values_[c]);
    else
      values_[c].resize(rowCount(), 0.0);
  }
  std::vector<char>().swap(dicts_);
}

} // namespace omx::viewer
