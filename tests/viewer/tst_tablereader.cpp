// Edge lists and CSV tables: the dialect and header detected, the column
// types, what each tool's file keeps, the node table, the column uses of
// the import dialog, and the messages of broken tables.

#include <cmath>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>

#include "DelimitedTable.h"
#include "GraphContentText.h"
#include "GraphFiles.h"
#include "TableImport.h"
#include "ViewerFixtures.h"

using omx::viewer::DelimitedTable;
using omx::viewer::GraphFileContent;
using omx::viewer::TableColumnUse;
using omx::viewer::TableImport;
using Role = TableColumnUse::Role;
using Type = omx::viewer::TypedGraphBuilder::Type;

// Most tests come in pairs: a _data function lists inputs with their expected text, and the
// function of the same name runs once per row. Results are flattened to one string, so a missing,
// extra or reordered item shows up in a single comparison.
class tst_TableReader : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test function and each data row; a failure here keeps the test from writing
  // to a directory that does not exist.
  void init() { QVERIFY(dir_.isValid()); }
  void detection_data();
  void detection();
  void cells_data();
  void cells();
  void keeps_data();
  void keeps();
  void readsPythonDictionaries_data();
  void readsPythonDictionaries();
  void columnUses();
  void undirected();
  void numbersOfAColumnThatTurnsReal();
  void typesAsTheRowsShowThem_data();
  void typesAsTheRowsShowThem();
  void numberColumns_data();
  void numberColumns();
  void ordinalIds_data();
  void ordinalIds();
  void manyEdgesAfterANodeTable_data();
  void manyEdgesAfterANodeTable();
  void errors_data();
  void errors();
  void commandLineTakesTablesOnly();

private:
  // The file is closed when it goes out of scope, so its content is on disk before the caller
  // reads the path. Opening for writing empties an existing file, which lets the data rows reuse
  // one name.
  QString write(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
      file.write(content);
    return path;
  }
  // Removed with its content when the test object is destroyed.
  QTemporaryDir dir_;
};

// Gives the column types short names, so that a failed comparison prints words instead of numbers.
const char* typeText(Type type) {
  switch (type) {
  case Type::Long: return "long";
  case Type::Double: return "double";
  case Type::Boolean: return "boolean";
  case Type::String: return "string";
  }
  return "";
}

void tst_TableReader::detection_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("dialect");
  QTest::addColumn<QString>("names"); // the header's, or those given without one
  QTest::addColumn<QString>("types");

  QTest::newRow("comma, header by name") << QByteArray("source,target,w\na,b,1\nb,c,2\n") << "comma-separated"
                                         << "source|target|w" << "string string long";
  // None of the names is a source or target keyword here; the word "score" above 1.5 and 2 is what
  // marks the first line as a header.
  QTest::newRow("header: text above numbers") << QByteArray("p,q,score\na,b,1.5\nc,d,2\n") << "comma-separated"
                                              << "p|q|score" << "string string double";
  // Nothing sets the first line apart from the second, so it is read as data and the columns get
  // numbered names.
  QTest::newRow("all text: no header") << QByteArray("a,b\nc,d\n") << "comma-separated" << "column 1|column 2"
                                       << "string string";
  QTest::newRow("numbers only: no header") << QByteArray("1,2\n2,3\n") << "comma-separated" << "column 1|column 2"
                                           << "long long";
  // Without a header, a third column of numbers is named "weight".
  QTest::newRow("tab") << QByteArray("a\tb\t1\nc\td\t2\n") << "tab-separated" << "column 1|column 2|weight"
                       << "string string long";
  // With the semicolon as delimiter, the comma is free to be the decimal mark, so "1,5" is one
  // real number and not two cells.
  QTest::newRow("semicolon with decimal commas")
      << QByteArray("Von;Nach;Gewicht\nx;y;1,5\ny;z;2,25\n") << "semicolon-separated" << "Von|Nach|Gewicht"
      << "string string double";
  // Counting raw commas would give 2, 3 and 4 in the three lines; outside the quotes each line has
  // 2.
  QTest::newRow("a comma inside quotes is no delimiter")
      << QByteArray("from,to,note\na,b,\"x, y\"\nb,c,\"p, q, r\"\n") << "comma-separated" << "from|to|note"
      << "string string string";
  // A run of blanks or tabs separates once, and blanks before the first cell add no empty cell.
  QTest::newRow("spaces, NCOL") << QByteArray("a  b 1\n  c\td 2.5\n") << "separated by spaces"
                                << "column 1|column 2|weight" << "string string double";
  // The commented line with column names is skipped like the other one, so the columns keep their
  // numbered names.
  QTest::newRow("comment lines before the records (SNAP)")
      << QByteArray("# Directed graph\n# FromNodeId\tToNodeId\n0\t1\n1\t2\n") << "tab-separated"
      << "column 1|column 2" << "long long";
  // The row "c" has no weight. Its cell is empty and does not stop the column from being one of
  // integers.
  QTest::newRow("LGL") << QByteArray("# a\nb 1\nc\n# b\nc 2\n") << "LGL (igraph)" << "column 1|column 2|weight"
                       << "string string long";
  // 9007199254740993 is 2 to the power 53, plus 1, and a double would round it to an even
  // neighbour. As text its digits survive.
  QTest::newRow("integers a double cannot hold are text")
      << QByteArray("a,b,9007199254740993\nb,c,1\n") << "comma-separated" << "column 1|column 2|weight"
      << "string string string";
  // One real number makes the whole column real, and an exponent counts as real too, even where
  // the value is whole, as in 1e3.
  QTest::newRow("integers and decimals: double") << QByteArray("a b 1\nb c 0.5\nc a 1e3\n") << "separated by spaces"
                                                 << "column 1|column 2|weight" << "string string double";
  QTest::newRow("empty cells are no value") << QByteArray("s,t,w\na,b,\nb,c,2\n") << "comma-separated"
                                            << "s|t|w" << "string string long";
  QTest::newRow("nan and hex are text") << QByteArray("a,b,nan\nb,c,0x10\n") << "comma-separated"
                                        << "column 1|column 2|weight" << "string string string";
  // From the opening brace on, the rest of the line is one cell, although it contains the blanks
  // that separate the first two.
  QTest::newRow("NetworkX write_edgelist: a dictionary of attributes, commas in it")
      << QByteArray("1 2 {'weight': 3, 'kind': 'a'}\n2 3 {'weight': 0.5, 'kind': 'b, c'}\n")
      << "separated by spaces" << "column 1|column 2|attributes" << "long long string";
  // The name "weight" goes to the third column alone; a further one is named by its position,
  // counted from 1.
  QTest::newRow("four columns without a header") << QByteArray("a,b,1,x\nb,c,2,y\n") << "comma-separated"
                                                 << "column 1|column 2|weight|column 4"
                                                 << "string string long string";
}

void tst_TableReader::detection() {
  QFETCH(QByteArray, content);
  QFETCH(QString, dialect);
  QFETCH(QString, names);
  QFETCH(QString, types);
  DelimitedTable table;
  QString error;
  QVERIFY2(table.load(write("t.csv", content), &error), qPrintable(error));
  QCOMPARE(table.dialect().describe(), dialect);
  QStringList gotNames, gotTypes;
  // Going by the table's own column count makes one column too many or too few change the joined
  // text.
  for (int c = 0; c < table.columnCount(); ++c) {
    gotNames << table.columnName(c);
    gotTypes << typeText(table.columnType(c));
  }
  QCOMPARE(gotNames.join('|'), names);
  QCOMPARE(gotTypes.join(' '), types);
}

void tst_TableReader::cells_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("cells"); // every row's cells, rows with '/'

  // The record goes on past the line break inside the quotes, and each doubled quote becomes a
  // single one.
  QTest::newRow("doubled quotes, delimiter and line breaks inside quotes")
      << QByteArray("a,b,\"say \"\"hi\"\", then\ngo\"\nc,d,plain\n") << "a|b|say \"hi\", then\ngo/c|d|plain";
  // The line end inside the quotes belongs to the value and keeps its carriage return; the one
  // that ends the record is dropped, so the last cell is "e" alone.
  QTest::newRow("CRLF line ends, a CRLF inside quotes kept")
      << QByteArray("a;b;\"x\r\ny\"\r\nc;d;e\r\n") << "a|b|x\r\ny/c|d|e";
  // The literal is split after the mark because a hex escape takes in each following hex digit,
  // and the "a" of the first cell is one.
  QTest::newRow("byte-order mark, blank lines") << QByteArray("\xEF\xBB\xBF" "a,b\n\nc,d\n") << "a|b/c|d";
  // An unquoted empty field and a quoted one read alike, as empty cells.
  QTest::newRow("empty fields and a quoted empty one") << QByteArray("a,,\"\"\nb,c,d\n") << "a||/b|c|d";
  QTest::newRow("a byte-order mark inside is kept") << QByteArray("a,\xEF\xBB\xBF\n") << QString::fromUtf8("a|\xEF\xBB\xBF");
  // The node after '#' is repeated in front of each of its neighbours, so two lines under "# a"
  // become two rows starting with "a".
  QTest::newRow("LGL rows: the '#' node, then each neighbour")
      << QByteArray("# a\nb 1\nc\n# b\nc 2\n") << "a|b|1/a|c|/b|c|2";
}

void tst_TableReader::cells() {
  QFETCH(QByteArray, content);
  QFETCH(QString, cells);
  DelimitedTable table;
  QString error;
  QVERIFY2(table.load(write("t.csv", content), &error), qPrintable(error));
  QStringList rows;
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < table.columnCount(); ++c) {
      const std::string_view cell = table.cell(r, c);
      row << omx::viewer::TypedGraphBuilder::text(cell);
    }
    rows << row.join('|');
  }
  QCOMPARE(rows.join('/'), cells);
}

// "nodes" names a node table and is empty for an edge table alone. "values" starts with the kind
// of property that stores the values, then lists them in element order, where an element without
// one shows 0 or nothing. "types" is what the schema records, which can be finer than the
// property: integers are stored as doubles.
void tst_TableReader::keeps_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("nodes");
  QTest::addColumn<QString>("ids");
  QTest::addColumn<QString>("edges");
  QTest::addColumn<QString>("property");
  QTest::addColumn<bool>("forNodes");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("types");

  // The edge from dave to himself is kept as a loop, with its weight.
  QTest::newRow("NetworkX write_weighted_edgelist")
      << "tables/networkx-weighted.edgelist" << "" << "alice bob carol dave"
      << "alice>bob bob>carol carol>alice dave>dave" << "weight" << false << "double:3|1.5|2|7" << "double";
  QTest::newRow("NetworkX write_edgelist without data")
      << "tables/networkx-plain.edgelist" << "" << "alice bob carol dave"
      << "alice>bob bob>carol carol>alice dave>dave" << "weight" << false << "no property" << "no column";
  QTest::newRow("NetworkX write_edgelist, tab, a data column")
      << "tables/networkx-columns.tsv" << "" << "alice bob carol dave" << "alice>bob bob>carol carol>alice dave>dave"
      << "weight" << false << "double:3|1.5|2|7" << "double";
  // write_edgelist's default: the attributes of each edge as a Python
  // dictionary, typed as read_edgelist reads them.
  QTest::newRow("NetworkX write_edgelist with data: integers and floats")
      << "tables/networkx-data.edgelist" << "" << "1 2 4 3" << "1>2 1>4 2>3 3>4" << "weight" << false
      << "double:3|0|0.5|0" << "long,double";
  // An edge whose dictionary lacks the key shows as empty text: the second edge has no "kind",
  // hence the two bars in a row.
  QTest::newRow("NetworkX write_edgelist with data: strings with blanks, commas, quotes")
      << "tables/networkx-data.edgelist" << "" << "1 2 4 3" << "1>2 1>4 2>3 3>4" << "kind" << false
      << "string:a||two words, one comma|it's" << "string";
  // Booleans are stored as text, so an edge without the key stays empty and is not taken for
  // false.
  QTest::newRow("NetworkX write_edgelist with data: booleans")
      << "tables/networkx-data.edgelist" << "" << "1 2 4 3" << "1>2 1>4 2>3 3>4" << "flag" << false
      << "string:||true|false" << "boolean";
  QTest::newRow("NetworkX write_edgelist with data: a list as its text")
      << "tables/networkx-data.edgelist" << "" << "1 2 4 3" << "1>2 1>4 2>3 3>4" << "tags" << false
      << "string:|[1, 2]||" << "string";
  // The second a>b is an edge of its own, with weight 4; it is not merged into the first.
  QTest::newRow("igraph write_ncol, parallel edges")
      << "tables/igraph.ncol" << "" << "a b c" << "a>b a>c b>c c>a a>b" << "weight" << false
      << "double:1|2.5|3|0.5|4" << "double";
  // Node "d" has no edge and is known only from its '#' line, yet it must be among the ids.
  QTest::newRow("igraph write_lgl, a node without edges")
      << "tables/igraph.lgl" << "" << "a b c d" << "a>b a>b a>c b>c c>a" << "weight" << false
      << "double:4|1|2.5|3|0.5" << "double";
  QTest::newRow("igraph write_edgelist: numbers as ids")
      << "tables/igraph.edges" << "" << "0 1 2" << "0>1 0>1 0>2 1>2 2>0" << "weight" << false << "no property"
      << "no column";
  // Köln comes last among the ids because they follow the first mention, source before target, and
  // only the third row names it. The quoted cell keeps its CRLF.
  QTest::newRow("spreadsheet: semicolons, decimal commas, quotes, CRLF")
      << "tables/spreadsheet-semicolon.csv" << "" << QString::fromUtf8("Berlin Hamburg München Köln")
      << QString::fromUtf8("Berlin>Hamburg Hamburg>München Köln>Berlin") << "Notiz" << false
      << "string:Autobahn; schnell|sagt \"hallo\"|zwei\r\nZeilen" << "string";
  QTest::newRow("spreadsheet: the decimal-comma column")
      << "tables/spreadsheet-semicolon.csv" << "" << QString::fromUtf8("Berlin Hamburg München Köln")
      << QString::fromUtf8("Berlin>Hamburg Hamburg>München Köln>Berlin") << "Gewicht" << false
      << "double:1.5|2.25|3" << "double";
  QTest::newRow("Gephi edge table, an empty label")
      << "tables/gephi-edges.csv" << "" << "n1 n2 n3 n4" << "n1>n2 n2>n3 n3>n1 n4>n4" << "Label" << false
      << "string:first||third|loop" << "string";
  // The node table is read first, so its order gives the ids, and n5 exists although no edge
  // mentions it.
  QTest::newRow("Gephi tables: node table first, a node without edges")
      << "tables/gephi-edges.csv" << "tables/gephi-nodes.csv" << "n1 n2 n3 n4 n5" << "n1>n2 n2>n3 n3>n1 n4>n4"
      << "community" << true << "double:1|1|2|2|3" << "long";
  // A column named like one of the viewer's drawing properties is recorded in the schema, marked
  // as drawing, but does not become a property of the graph.
  QTest::newRow("Gephi tables: a drawing name is kept as read")
      << "tables/gephi-edges.csv" << "tables/gephi-nodes.csv" << "n1 n2 n3 n4 n5" << "n1>n2 n2>n3 n3>n1 n4>n4"
      << "size" << true << "no property" << "long drawing";
}

void tst_TableReader::keeps() {
  QFETCH(QString, file);
  QFETCH(QString, nodes);
  QFETCH(QString, ids);
  QFETCH(QString, edges);
  QFETCH(QString, property);
  QFETCH(bool, forNodes);
  QFETCH(QString, values);
  QFETCH(QString, types);
  GraphFileContent content;
  QString error;
  // An edge table alone has to be recognised from its content like any other format; a pair of
  // tables can only be named explicitly, through the import.
  if (nodes.isEmpty()) {
    // Through the table of formats, as File > Open reads it.
    QVERIFY2(omx::viewer::GraphFiles::read(omx::test::fixture(file), &content, &error), qPrintable(error));
  } else {
    TableImport import;
    import.edgeFile = omx::test::fixture(file);
    import.nodeFile = omx::test::fixture(nodes);
    QVERIFY2(import.read(&content, &error), qPrintable(error));
  }
  QCOMPARE(omx::test::nodeIds(content), ids);
  QCOMPARE(omx::test::edgeEnds(content), edges);
  QCOMPARE(omx::test::values(content, property, forNodes), values);
  QCOMPARE(omx::test::schemaTypes(content, property, forNodes), types);
  QCOMPARE(content.savableInPlace, false);
  // Positions come from the node table's x and y columns, so they are read exactly when a node
  // table is given.
  QCOMPARE(content.positionsRead, !nodes.isEmpty());
  if (!nodes.isEmpty())
    QCOMPARE(omx::test::positions(content), QString("0,0 100.5,0 50,80 -20,40 200,200"));
}

// The dictionary column as Python's literal_eval reads it (each expectation
// is what Python gives).
void tst_TableReader::readsPythonDictionaries_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("types");
  QTest::newRow("escapes") << QByteArray(R"(a b {'note': 'a\'b\tc\x41\u00e9\\'})") << "note"
                           << QString::fromUtf8("string:a'b\tcAé\\") << "string";
  // The later value of a repeated key replaces the earlier one, so "x" is gone.
  QTest::newRow("double quotes, a key given twice, a trailing comma")
      << QByteArray(R"(a b {"k": "x", "k": "y",})") << "k" << "string:y" << "string";
  QTest::newRow("a nested dictionary as its text") << QByteArray("a b {'d': {'a': [1, (2, 3)]}, 'n': None}") << "d"
                                                    << "string:{'a': [1, (2, 3)]}" << "string";
  // None counts as a value and is kept as the word, unlike a missing key, which leaves the edge
  // without one.
  QTest::newRow("None as its text") << QByteArray("a b {'d': 1, 'n': None}") << "n" << "string:None" << "string";
  // 1e-05 is real and -2 an integer. The property holds both as doubles, while the schema lists
  // both types in the order in which the rows show them.
  QTest::newRow("negative numbers and exponents") << QByteArray("a b {'f': 1e-05}\nb c {'f': -2}") << "f"
                                                  << "double:1e-05|-2" << "double,long";
  // The line is separated by blanks, and a run of them shrinks to one space even inside the quoted
  // string.
  QTest::newRow("runs of blanks are one space") << QByteArray("a b {'s':   'x    y'}") << "s" << "string:x y"
                                                << "string";
}

void tst_TableReader::readsPythonDictionaries() {
  QFETCH(QByteArray, line);
  QFETCH(QString, property);
  QFETCH(QString, values);
  QFETCH(QString, types);
  TableImport import;
  import.edgeFile = write("e.edgelist", line + '\n');
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  QCOMPARE(omx::test::values(content, property, false), values);
  QCOMPARE(omx::test::schemaTypes(content, property, false), types);
}

// The import dialog's choices: columns swapped, ignored, typed otherwise.
void tst_TableReader::columnUses() {
  TableImport import;
  import.edgeFile = write("e.csv", "s,t,w,c\na,b,1,x\nb,c,2,y\n");
  import.edgeColumns = {{Role::Target, Type::String}, {Role::Source, Type::String}, {Role::Property, Type::String},
                        {Role::Ignore, Type::String}};
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  // With the roles swapped, the row "a,b" is an edge from b to a.
  QCOMPARE(omx::test::edgeEnds(content), QString("b>a c>b"));
  // The numbers 1 and 2 are stored as text because the chosen type overrides the detected one.
  QCOMPARE(omx::test::values(content, "w", false), QString("string:1|2"));
  QCOMPARE(omx::test::schemaTypes(content, "w", false), QString("string"));
  QCOMPARE(omx::test::values(content, "c", false), QString("no property"));

  import.edgeColumns[3] = {Role::Property, Type::Long};
  QVERIFY(!import.read(&content, &error));
  QCOMPARE(error, import.edgeFile + ":2: column 'c' holds 'x', which is not an integer");
  import.edgeColumns[3] = {Role::Source, Type::String};
  QVERIFY(!import.read(&content, &error));
  // The fault lies in the choice of columns and not in a row, so the message gives the file
  // without a line.
  QCOMPARE(error, import.edgeFile + ": an edge table needs one source and one target column");
}

void tst_TableReader::undirected() {
  TableImport import;
  import.edgeFile = omx::test::fixture("tables/igraph.ncol");
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  // An import is directed unless told otherwise; each figure stands for one of the five edges, 1
  // with an arrow and 0 without.
  QCOMPARE(omx::test::arrows(content), QString("1 1 1 1 1"));
  import.directed = false;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  QCOMPARE(omx::test::arrows(content), QString("0 0 0 0 0"));
}

// A column of integers that turns out to hold reals reads every value as a
// real, those before the first real too: "-0" is -0, its sign kept.
void tst_TableReader::numbersOfAColumnThatTurnsReal() {
  TableImport import;
  import.edgeFile = write("e.csv", "source,target,weight\na,b,-0\nb,c,3\nc,a,0.5\n");
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  auto* weight = dynamic_cast<omx::DoubleProperty*>(content.graph->getProperty("weight"));
  QVERIFY(weight);
  // Minus zero equals zero, so this comparison passes for either; only the sign bit below tells
  // them apart. A value first stored as an integer and converted later would have lost the sign.
  QCOMPARE(weight->getEdgeValue(omx::edge(0)), 0.0);
  QVERIFY(std::signbit(weight->getEdgeValue(omx::edge(0))));
  QCOMPARE(weight->getEdgeValue(omx::edge(1)), 3.0);
  QCOMPARE(weight->getEdgeValue(omx::edge(2)), 0.5);
}

// A column's type follows its rows to the last: numbers that turn out to
// sit in a column of text keep the text they were written as, a column
// that only rows past the detection's sample have is typed from them, and
// a column of dictionaries may have empty cells but no other text.
void tst_TableReader::typesAsTheRowsShowThem_data() {
  QTest::addColumn<QByteArray>("edges");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("types");

  // Converted and printed again, these would be 7, 2.5 and 0. The text in the last row has to
  // bring back what the earlier cells were written as.
  QTest::newRow("integers, reals, then text: each as written")
      << QByteArray("source,target,w\na,b,007\nb,c,2.50\nc,a,-0\na,c,x\n") << "w" << "string:007|2.50|-0|x"
      << "string";
  // The three numbers above the "-" become text as well, and 1e3 must not turn into 1000.
  QTest::newRow("text in the last row only") << QByteArray("source,target,w\na,b,1\nb,c,2\nc,a,1e3\na,c,-\n")
                                             << "w" << "string:1|2|1e3|-" << "string";
  // The header names two columns and the first 60 rows have two cells; the last two rows add a
  // third, which is therefore called "column 3".
  QByteArray late("source,target\n");
  for (int i = 0; i < 60; ++i)
    late += "a,b\n";
  late += "b,c,3\nc,a,0.25\n";
  QTest::newRow("a column that only the rows after the sample have")
      << late << "column 3" << "double:" + QString("0|").repeated(60) + "3|0.25" << "double";
  // The empty cell leaves its edge without a value, shown as 0, and does not end the reading of
  // the column as dictionaries. The values 1 and 2.5 give the schema an integer and a real type.
  QTest::newRow("dictionaries with empty cells: attributes")
      << QByteArray("source,target,data\na,b,{'w': 1}\nb,c,\nc,a,{'w': 2.5}\n") << "w" << "double:1|0|2.5"
      << "long,double";
  // One cell of plain text makes the column text, so the dictionary before it is kept as written
  // and no property "w" comes out of it.
  QTest::newRow("a dictionary, then text: a column of text")
      << QByteArray("source,target,data\na,b,{'w': 1}\nb,c,plain\n") << "data" << "string:{'w': 1}|plain"
      << "string";
}

void tst_TableReader::typesAsTheRowsShowThem() {
  QFETCH(QByteArray, edges);
  QFETCH(QString, property);
  QFETCH(QString, values);
  QFETCH(QString, types);
  TableImport import;
  import.edgeFile = write("e.csv", edges);
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  QCOMPARE(omx::test::values(content, property, false), values);
  QCOMPARE(omx::test::schemaTypes(content, property, false), types);
}

// Columns of numbers, each read as a whole: an empty cell is no value,
// and where two columns set one property the later cell of a row is kept.
void tst_TableReader::numberColumns_data() {
  QTest::addColumn<QByteArray>("edges");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("types");
  // Needed because a double property shows 0 both for a zero and for no value; this column tells
  // the two apart.
  QTest::addColumn<QString>("given"); // per edge, whether it has a value

  QTest::newRow("an empty cell") << QByteArray("source,target,w\na,b,1.5\nb,c,\nc,a,2\n") << "w"
                                 << "double:1.5|0|2" << "double" << "1 0 1";
  // In a column that stays one of integers, "-0" is plain 0. The last 0 is an empty cell, which
  // only the "given" text reveals.
  QTest::newRow("integers, an empty cell last") << QByteArray("source,target,w\na,b,-0\nb,c,7\nc,a,\n") << "w"
                                                << "double:0|7|0" << "long" << "1 1 0";
  // In the first row the later cell "x" replaces the 1. In the second the later cell is empty and
  // sets nothing, so the 2 of the earlier column stays, as text, since the shared property holds
  // text.
  QTest::newRow("two columns of one name, numbers then text")
      << QByteArray("source,target,w,w\na,b,1,x\nb,c,2,\n") << "w" << "string:x|2" << "string,long" << "1 1";
  // The same rule with the types exchanged: 1 replaces "x", and "y" stays because nothing follows
  // it.
  QTest::newRow("two columns of one name, text then numbers")
      << QByteArray("source,target,w,w\na,b,x,1\nb,c,y,\n") << "w" << "string:1|y" << "long,string" << "1 1";
}

void tst_TableReader::numberColumns() {
  QFETCH(QByteArray, edges);
  QFETCH(QString, property);
  QFETCH(QString, values);
  QFETCH(QString, types);
  QFETCH(QString, given);
  TableImport import;
  import.edgeFile = write("e.csv", edges);
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  QCOMPARE(omx::test::values(content, property, false), values);
  QCOMPARE(omx::test::schemaTypes(content, property, false), types);
  QStringList has;
  // Reads presence from the schema and not from the property. An empty variantOf means that each
  // edge has a value; otherwise the entry of an edge without one is Absent. Node columns of the
  // same name are passed over.
  for (const auto& column : content.schema.columns) {
    if (column.name != property || column.forNodes)
      continue;
    for (unsigned i = 0; i < content.graph->numberOfEdges(); ++i)
      has << (column.variantOf.empty() || column.variantOf[i] != omx::viewer::GraphMLSchema::Absent ? "1" : "0");
  }
  QCOMPARE(has.join(' '), given);
}

// Ids "0", "1", ... in their order are the nodes' numbers, not kept apart;
// any others are kept as written.
void tst_TableReader::ordinalIds_data() {
  QTest::addColumn<QByteArray>("edges");
  QTest::addColumn<QString>("ids");
  // The number of ids stored in the schema: 0 if they can be derived from the node numbers,
  // otherwise one per node.
  QTest::addColumn<int>("kept");
  QTest::newRow("in order") << QByteArray("0 1\n1 2\n") << "0 1 2" << 0;
  // The node numbered 0 has the id "1", so the ids cannot be derived from the numbers and both are
  // stored.
  QTest::newRow("out of order") << QByteArray("1 0\n") << "1 0" << 2;
  // "01" is the second node but not the text "1"; deriving it from the number would lose the zero.
  QTest::newRow("a leading zero") << QByteArray("0 01\n") << "0 01" << 2;
  QTest::newRow("a sign") << QByteArray("0 +1\n") << "0 +1" << 2;
}

void tst_TableReader::ordinalIds() {
  QFETCH(QByteArray, edges);
  QFETCH(QString, ids);
  QFETCH(int, kept);
  TableImport import;
  import.edgeFile = write("e.edges", edges);
  GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  QCOMPARE(omx::test::nodeIds(content), ids);
  // The stored list can be empty while the ids compared above are still complete, since they are
  // then made from the node numbers.
  QCOMPARE(static_cast<int>(content.schema.nodeIds.size()), kept);
}

// An edge table of many rows after a node table: the ends that the node
// table names are its nodes, the others new nodes in the order the rows
// name them, source first; the first empty end is the one reported.
void tst_TableReader::manyEdgesAfterANodeTable_data() {
  QTest::addColumn<int>("emptyTargetRow"); // -1: none
  QTest::addColumn<QString>("message");
  QTest::newRow("every end given") << -1 << QString();
  QTest::newRow("a target missing far down") << 15000 << "e.csv:15002: the edge has no target (column 'target' is empty "
                                                         "or missing)";
}

void tst_TableReader::manyEdgesAfterANodeTable() {
  QFETCH(int, emptyTargetRow);
  QFETCH(QString, message);
  constexpr int rows = 40000;
  // Rows 0 and 1 bring in two nodes that the node table lacks, one as a source and one as a
  // target.
  QByteArray edges("source,target\nc,a\na,d\n");
  // Rows 2 to 39998 alternate between two known nodes and add no new one, except that the chosen
  // row has its target left out.
  for (int r = 2; r < rows - 1; ++r)
    edges += r == emptyTargetRow ? "a,\n" : r % 2 ? "b,a\n" : "a,b\n";
  // The last row names two new nodes, so their numbering depends on the rows read long before.
  edges += "e,f\n";
  TableImport import;
  import.edgeFile = write("e.csv", edges);
  import.nodeFile = write("n.csv", "id\nb\na\n");
  GraphFileContent content;
  QString error;
  if (!message.isEmpty()) {
    QVERIFY(!import.read(&content, &error));
    QCOMPARE(error, dir_.filePath(message));
    return;
  }
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  // "b a" is the node table's order, "c" and "d" come from the first two rows and "e f" from the
  // last one.
  QCOMPARE(omx::test::nodeIds(content), QString("b a c d e f"));
  QStringList ends{"c>a", "a>d"};
  // Repeats the pattern of the written rows, so each edge has to come out in its row's place.
  for (int r = 2; r < rows - 1; ++r)
    ends << (r % 2 ? "b>a" : "a>b");
  ends << "e>f";
  QCOMPARE(omx::test::edgeEnds(content), ends.join(' '));
}

void tst_TableReader::errors_data() {
  QTest::addColumn<QByteArray>("edges");
  QTest::addColumn<QByteArray>("nodes"); // empty: no node table
  // Begins with the file's name, and the test puts the directory in front. A message that names
  // both tables has %1 where the second path needs the directory.
  QTest::addColumn<QString>("message"); // after the file's name

  // The open quote swallows the rest of the file; the message points to the line where it was
  // opened, not to the end.
  QTest::newRow("a quote never closed") << QByteArray("source,target,n\na,b,\"open\nc,d,e\n") << QByteArray()
                                        << "e.csv:2: a quoted field is not closed: its closing '\"' is missing";
  QTest::newRow("text after a closing quote")
      << QByteArray("a,b,\"x\"y\nc,d,e\n") << QByteArray()
      << "e.csv:1: text after a quoted field's closing '\"'; a quote inside a field is doubled (\"\")";
  QTest::newRow("an edge without a target") << QByteArray("source,target\na,b\nc,\n") << QByteArray()
                                            << "e.csv:3: the edge has no target (column 'target' is empty or missing)";
  // A cell that the row does not reach is treated like an empty one, and the message uses the
  // column's numbered name.
  QTest::newRow("a short row") << QByteArray("a b\nc\n") << QByteArray()
                               << "e.csv:2: the edge has no target (column 'column 2' is empty or missing)";
  QTest::newRow("one column") << QByteArray("a\nb\n") << QByteArray()
                              << "e.csv: a table of edges needs two columns, a source and a target; this one has 1 "
                                 "(read as separated by spaces)";
  // The length is given because the text holds a NUL, at which a plain C string would end: four
  // bytes for the first line and five for the second make 9.
  QTest::newRow("a NUL byte") << QByteArray("a,b\nc,d\0\n", 9) << QByteArray() << "e.csv:2: a NUL byte: not a text table";
  QTest::newRow("bytes that are not UTF-8") << QByteArray("a,b\nc,\xE9t\xE9\n") << QByteArray()
                                           << "e.csv:2: bytes that are not UTF-8: a table is read as UTF-8 text";
  // The content starts with the two bytes that mark a gzip file. Its length is given because the
  // fourth byte is a NUL.
  QTest::newRow("compressed") << QByteArray("\x1f\x8b\x08\x00rest", 8) << QByteArray()
                              << "e.csv: a compressed table, which the viewer does not read: inflate it first (gunzip)";
  QTest::newRow("a column named as the viewer's drawing")
      << QByteArray("source,target,viewColor\na,b,red\n") << QByteArray()
      << "e.csv: edge attribute 'viewColor' is named as the viewer's own drawing, and the viewer takes that name "
         "for its drawing data; rename it";
  // Characters are counted from 1 within the cell: the brace is 1, the quoted key takes 2 to 9, a
  // blank is 10, and the 3 found in place of a colon is 11.
  QTest::newRow("a dictionary without a colon")
      << QByteArray("1 2 {'weight' 3}\n") << QByteArray()
      << "e.csv:1: column 'attributes' holds '{'weight' 3}', which is not a Python dictionary of attributes: "
         "no ':' after a key at character 11";
  // Here the colon is character 10 and the blank 11, so the word that is no value starts at 12.
  QTest::newRow("a dictionary with a value Python cannot read")
      << QByteArray("1 2 {'weight': inf}\n") << QByteArray()
      << "e.csv:1: column 'attributes' holds '{'weight': inf}', which is not a Python dictionary of attributes: "
         "'inf' is no value (a string, a number, True or False) at character 12";
  QTest::newRow("a node listed twice") << QByteArray("a,b\n") << QByteArray("id,v\na,1\na,2\n")
                                       << "n.csv:3: node 'a' is listed twice";
  QTest::newRow("a node without an id") << QByteArray("a,b\n") << QByteArray("id,v\n,1\n")
                                        << "n.csv:2: the node has no id (column 'id' is empty)";
  // Each table has a fault of its own. The node table's is the one reported, so the result does
  // not depend on which fault is met first.
  QTest::newRow("both tables broken: the node table's message")
      << QByteArray("source,target\na,\"open\n") << QByteArray("id,v\na,1\na,2\n")
      << "n.csv:3: node 'a' is listed twice";
  QTest::newRow("a broken edge table beside a good node table")
      << QByteArray("source,target\na,\"open\n") << QByteArray("id,v\na,1\n")
      << "e.csv:2: a quoted field is not closed: its closing '\"' is missing";
  // 5e38 fits a double, so it reads as a number, but positions are single precision, which ends
  // near 3.4e38.
  QTest::newRow("a position beyond single precision")
      << QByteArray("a,b\n") << QByteArray("id,x,y\na,1,5e38\n")
      << "e.csv and %1n.csv: node attribute 'y' holds 5e+38, beyond what a position or a size can be (3.4e+38 "
         "at most)";
  // The name "x" is taken for the position, so text below it is an error and not a text property.
  QTest::newRow("text under x") << QByteArray("a,b\n") << QByteArray("id,x\na,left\n")
                                << "e.csv and %1n.csv: node attribute 'x' holds text, and the viewer takes that "
                                   "name for its drawing data; rename it";
}

void tst_TableReader::errors() {
  QFETCH(QByteArray, edges);
  QFETCH(QByteArray, nodes);
  QFETCH(QString, message);
  TableImport import;
  import.edgeFile = write("e.csv", edges);
  if (!nodes.isEmpty())
    import.nodeFile = write("n.csv", nodes);
  GraphFileContent content;
  QString error;
  QVERIFY(!import.read(&content, &error));
  // filePath puts the directory before the first file name. The argument is filled in only where
  // %1 occurs, since QString::arg warns when there is no place for it.
  QCOMPARE(error, dir_.filePath(message.contains("%1") ? message.arg(dir_.path() + '/') : message));
  // A failed read must leave no half-built graph behind.
  QVERIFY(!content.graph);
}

void tst_TableReader::commandLineTakesTablesOnly() {
  GraphFileContent content;
  QString error;
  const QString json = omx::test::fixture("json/networkx-multi.json");
  // commandLine returns a function that does the reading, called here at once with the content and
  // the error. The last argument, false, asks for undirected edges, which a JSON file cannot take
  // from the command line.
  QVERIFY(!TableImport::commandLine(json, QString(), false)(&content, &error));
  QCOMPARE(error, json + ": --nodes and --undirected go with an edge table, and this file is Node-link JSON");
  const QString table = omx::test::fixture("tables/igraph.ncol");
  QVERIFY2(TableImport::commandLine(table, QString(), false)(&content, &error), qPrintable(error));
  // For an edge table the same argument takes effect: the five edges that have arrows by default
  // are read without them.
  QCOMPARE(omx::test::arrows(content), QString("0 0 0 0 0"));
}

QTEST_GUILESS_MAIN(tst_TableReader)
#include "tst_tablereader.moc"
