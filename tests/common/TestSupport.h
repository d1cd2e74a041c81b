#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

class QAbstractButton;
class QPoint;
class QSlider;

namespace omx::test {

// Makes every Qt message of warning level or above that the test did not
// announce with expectMessage() fail the running test function. Call it in
// initTestCase(), after QtTest has installed its own handler.
void failOnUnexpectedMessages();

// Announces a message that the next code is expected to emit: it is passed to
// QTest::ignoreMessage as well, so QtTest fails the test if it never comes.
void expectMessage(QtMsgType type, const QString& message);

// A point that a click on the button hits: its indicator for a radio button
// or a check box (they take clicks on the indicator and the text only, not on
// the rest of their row), the centre for any other button.
QPoint clickPoint(QAbstractButton* button);

// Where a horizontal slider's handle is, and where along its groove each value
// puts the handle, in the slider's own coordinates: for real mouse drags.
struct SliderGeometry {
  QRect handle;
  int minimum = 0;
  int maximum = 0;
  int span = 0; // pixels between the handle's two extreme positions
  // The handle's offset for a value, from its position at the minimum.
  int pixelOf(int value) const;
};
SliderGeometry sliderGeometry(const QSlider* slider);

} // namespace omx::test
