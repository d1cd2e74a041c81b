/*
 * Turns unannounced Qt warnings and critical messages into test failures, and works out where the
 * mouse has to go on buttons and sliders. The message part is a handler chained in front of the
 * one installed before it: expectMessage() adds announced texts and the handler takes them out
 * again, both under expectedMutex. The geometry part keeps no state and asks the widget's own
 * style for positions.
 */
#include "TestSupport.h"

#include <QByteArray>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QMutex>
#include <QStringList>
#include <QtTest>

namespace omx::test {
namespace {

QtMessageHandler previousHandler = nullptr;
// Indexed by QtMsgType, whose highest value is QtInfoMsg.
QStringList expected[QtInfoMsg + 1];
QMutex expectedMutex;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  bool announced = true;
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    // The lock ends with this block, so previousHandler runs without it and may itself emit a
    // message. One entry is removed per message, so a text emitted twice must be announced twice.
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
  // On a second call the installed handler is already this one; storing it as previousHandler
  // would make it call itself without end.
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

QPoint clickPoint(QAbstractButton* button) {
  if (!qobject_cast<QRadioButton*>(button) && !qobject_cast<QCheckBox*>(button))
    return button->rect().center();
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QStyle::SubElement element = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator
                                                                          : QStyle::SE_CheckBoxIndicator;
  return button->style()->subElementRect(element, &option, button).center();
}

int SliderGeometry::pixelOf(int value) const {
  // With a range of 0 to 100 and a span of 200, value 25 gives 50.
  return QStyle::sliderPositionFromValue(minimum, maximum, value, span);
}

SliderGeometry sliderGeometry(const QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.upsideDown = slider->invertedAppearance();
  option.subControls = QStyle::SC_All;
  const QStyle* style = slider->style();
  SliderGeometry geometry;
  geometry.handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
  geometry.minimum = slider->minimum();
  geometry.maximum = slider->maximum();
  // The handle stays inside the groove, so its left edge travels the groove's width less its own:
  // 200 and 20 give 180.
  geometry.span = groove.width() - geometry.handle.width();
  return geometry;
}

} // namespace omx::test
