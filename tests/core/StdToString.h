#pragma once

#include <list>
#include <string>

#include <QByteArray>
#include <QtTest>

// Lets QCOMPARE print the standard-library values that the core API returns,
// instead of a bare "Compared values are not the same".
namespace QTest {

template <>
inline char* toString(const std::string& value) {
  return QTest::toString(QByteArray::fromStdString(value));
}

template <>
inline char* toString(const std::list<std::string>& values) {
  QByteArray text = "(";
  for (const std::string& value : values) {
    if (text.size() > 1)
      text += ", ";
    text += '"' + QByteArray::fromStdString(value) + '"';
  }
  return qstrdup(text + ')');
}

} // namespace QTest
