#include <cmath>
#include <string>

#include <QtTest>

#include "PlainNumber.h"
#include "TestSupport.h"

using omx::viewer::plainDouble;
using omx::viewer::plainInteger;

// The numbers that the readers parse from their bytes, and those they leave
// to their own more lenient parse: a text taken here must read as the
// slower parse reads it, and one that this parse refuses must not be taken.
class PlainNumberTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void numbers_data();
  void numbers();
};

void PlainNumberTest::numbers_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("isInteger");
  QTest::addColumn<qlonglong>("integer");
  QTest::addColumn<bool>("isDouble");
  QTest::addColumn<double>("value");

  QTest::newRow("integer") << "42" << true << 42LL << true << 42.0;
  QTest::newRow("negative") << "-7" << true << -7LL << true << -7.0;
  QTest::newRow("leading zeros") << "007" << true << 7LL << true << 7.0;
  QTest::newRow("negative zero") << "-0" << true << 0LL << true << -0.0;
  QTest::newRow("real") << "1.5" << false << 0LL << true << 1.5;
  // Up to 15 digits with a point: the nearest double, as a full parse
  // rounds it.
  QTest::newRow("a tenth") << "0.1" << false << 0LL << true << 0.1;
  QTest::newRow("negative zero with a point") << "-0.0" << false << 0LL << true << -0.0;
  QTest::newRow("fifteen digits") << "123456789.012345" << false << 0LL << true << 123456789.012345;
  QTest::newRow("fifteen digits, all fraction") << "0.987654321098765" << false << 0LL << true << 0.987654321098765;
  QTest::newRow("sixteen digits") << "0.3000000000000001" << false << 0LL << true << 0.3000000000000001;
  QTest::newRow("twelve digits") << "-883.310495761" << false << 0LL << true << -883.310495761;
  QTest::newRow("a tenth's rounding") << "220.2" << false << 0LL << true << 220.2;
  QTest::newRow("a hundredth's rounding") << "854.06" << false << 0LL << true << 854.06;
  QTest::newRow("leading zeros with a point") << "007.25" << false << 0LL << true << 7.25;
  QTest::newRow("no integer part") << ".5" << false << 0LL << true << 0.5;
  QTest::newRow("negative, no integer part") << "-.25" << false << 0LL << true << -0.25;
  QTest::newRow("no fraction") << "3." << false << 0LL << true << 3.0;
  QTest::newRow("exponent") << "1e3" << false << 0LL << true << 1000.0;
  QTest::newRow("signed exponent") << "2.5E-2" << false << 0LL << true << 0.025;
  // Eight fraction digits are read at once: bytes among them that are
  // not digits end the short way.
  QTest::newRow("exponent within eight fraction digits") << "0.1234567e2" << false << 0LL << true << 12.34567;
  QTest::newRow("colon within eight fraction digits") << "0.1234567:" << false << 0LL << false << 0.0;
  QTest::newRow("second point after eight fraction digits") << "1.12345678.5" << false << 0LL << false << 0.0;
  QTest::newRow("past 64 bits") << "99999999999999999999" << false << 0LL << true << 1e20;
  // Left to the slower parse, which may take them as it always did.
  QTest::newRow("plus") << "+5" << false << 0LL << false << 0.0;
  QTest::newRow("leading blank") << " 5" << false << 0LL << false << 0.0;
  QTest::newRow("trailing blank") << "5 " << false << 0LL << false << 0.0;
  QTest::newRow("hex") << "0x10" << false << 0LL << false << 0.0;
  QTest::newRow("inf") << "inf" << false << 0LL << false << 0.0;
  QTest::newRow("negative inf") << "-inf" << false << 0LL << false << 0.0;
  QTest::newRow("nan") << "nan" << false << 0LL << false << 0.0;
  QTest::newRow("overflow") << "1e400" << false << 0LL << false << 0.0;
  QTest::newRow("subnormal") << "1e-310" << false << 0LL << false << 0.0;
  QTest::newRow("underflow") << "1e-400" << false << 0LL << false << 0.0;
  QTest::newRow("empty") << "" << false << 0LL << false << 0.0;
  QTest::newRow("minus alone") << "-" << false << 0LL << false << 0.0;
  QTest::newRow("point alone") << "." << false << 0LL << false << 0.0;
  QTest::newRow("two points") << "1.2.3" << false << 0LL << false << 0.0;
  QTest::newRow("exponent without digits") << "1e" << false << 0LL << false << 0.0;
  QTest::newRow("decimal comma") << "1,5" << false << 0LL << false << 0.0;
}

void PlainNumberTest::numbers() {
  QFETCH(QString, text);
  QFETCH(bool, isInteger);
  QFETCH(qlonglong, integer);
  QFETCH(bool, isDouble);
  QFETCH(double, value);
  const std::string bytes = text.toStdString();
  long long parsedInteger = -1;
  QCOMPARE(plainInteger(bytes, &parsedInteger), isInteger);
  if (isInteger)
    QCOMPARE(parsedInteger, integer);
  double parsed = -1.0;
  QCOMPARE(plainDouble(bytes, &parsed), isDouble);
  if (isDouble) {
    QCOMPARE(parsed, value);
    // The very double, not one a unit off, which QCOMPARE would let pass.
    QVERIFY2(parsed == value, qPrintable(QString::number(parsed, 'g', 17)));
    QCOMPARE(std::signbit(parsed), std::signbit(value));
  }
}

QTEST_GUILESS_MAIN(PlainNumberTest)
#include "tst_plainnumber.moc"
