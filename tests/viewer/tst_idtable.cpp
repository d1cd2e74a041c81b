#include <string>
#include <vector>

#include <QtTest>

#include "IdTable.h"
#include "TestSupport.h"

using omx::viewer::IdTable;

class IdTableTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void numbersInOrderOfFirstInsert();
  void keepsEveryIdAcrossGrowth();
};

// Ids that share their starts, the empty id and bytes past ASCII or NUL are
// ids of their own; an id inserted again keeps its number.
void IdTableTest::numbersInOrderOfFirstInsert() {
  IdTable table;
  QCOMPARE(table.find("a"), IdTable::None);
  const std::vector<std::string> ids = {"a", "ab", "", std::string("a\0b", 3), "\xC3\xA9", "b"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    bool added = false;
    QCOMPARE(table.insert(ids[i], &added), unsigned(i));
    QVERIFY(added);
  }
  bool added = true;
  QCOMPARE(table.insert("ab", &added), 1u);
  QVERIFY(!added);
  QCOMPARE(table.insert(std::string("a\0b", 3), &added), 3u);
  QVERIFY(!added);
  QCOMPARE(table.size(), ids.size());
  QCOMPARE(table.find(""), 2u);
  QCOMPARE(table.find("a"), 0u);
  QCOMPARE(table.find("abc"), IdTable::None);
  QCOMPARE(table.find(std::string("a\0", 2)), IdTable::None);
  for (std::size_t i = 0; i < ids.size(); ++i)
    QCOMPARE(std::string(table.id(unsigned(i))), ids[i]);
}

// Past many rehashes, and after a reserve, each id is found under its number.
void IdTableTest::keepsEveryIdAcrossGrowth() {
  for (const bool reserved : {false, true}) {
    IdTable table;
    if (reserved)
      table.reserve(1000);
    const int count = 50000;
    for (int i = 0; i < count; ++i)
      QCOMPARE(table.insert("n" + std::to_string(i)), unsigned(i));
    if (!reserved)
      table.reserve(200000);
    QCOMPARE(table.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
      const std::string id = "n" + std::to_string(i);
      QCOMPARE(table.find(id), unsigned(i));
      QCOMPARE(std::string(table.id(unsigned(i))), id);
    }
    QCOMPARE(table.find("n" + std::to_string(count)), IdTable::None);
    QCOMPARE(table.find("m0"), IdTable::None);
  }
}

QTEST_GUILESS_MAIN(IdTableTest)
#include "tst_idtable.moc"
