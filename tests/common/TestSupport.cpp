#include "TestSupport.h"

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QtTest>

namespace omx::test {
namespace {

QtMessageHandler previousHandler = nullptr;
QStringList expected[QtInfoMsg + 1];
QMutex expectedMutex;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  bool announced = true;
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    QMutexLocker lock(&expectedMutex);
    announced = expected[type].removeOne(message);
  }
  if (previousHandler)
    previousHandler(type, context, message);
  if (!announced) {
    const QByteArray text = "Unexpected Qt message: " + message.toLocal8Bit();
    QTest::qFail(text.constData(), context.file ? context.file : __FILE__,
                 context.file ? context.line : __LINE__);
  }
}

} // namespace

void failOnUnexpectedMessages() {
  QtMessageHandler current = qInstallMessageHandler(handler);
  if (current != handler)
    previousHandler = current;
}

void expectMessage(QtMsgType type, const QString& message) {
  {
    QMutexLocker lock(&expectedMutex);
    expected[type].append(message);
  }
  QTest::ignoreMessage(type, message.toLocal8Bit().constData());
}

} // namespace omx::test
