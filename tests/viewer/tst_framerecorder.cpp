/*
 * Checks that a recorder saves a widget's redraws as PNG files and reports a folder it cannot
 * create. The first test paints known background colours, waits for the recorder's signal, then
 * reads the files back and compares a centre pixel; the second expects start() itself to fail.
 * Both write inside a temporary folder that goes away with the test.
 */
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>

#include "FrameRecorder.h"
#include "TestSupport.h"

using omx::viewer::FrameRecorder;

class tst_FrameRecorder : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void writesEachRedrawOnce();
  void refusesAFolderItCannotMake();
};

void tst_FrameRecorder::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

// Each redraw is one frame, taken as it was drawn, in order; redraws after
// the last frame are not written.
void tst_FrameRecorder::writesEachRedrawOnce() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  omx::GlMainWidget widget;
  widget.resize(40, 30);
  FrameRecorder recorder(&widget, dir.filePath("made/for/frames"), 3);
  QSignalSpy finished(&recorder, &FrameRecorder::finished);
  QSignalSpy failed(&recorder, &FrameRecorder::failed);
  QVERIFY(finished.isValid() && failed.isValid());
  QString error;
  QVERIFY2(recorder.start(&error), qPrintable(error));

  // One colour more than the three frames asked for, so the yellow redraw must leave no fourth
  // file.
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  for (const QColor& colour : colours) {
    widget.getScene()->setBackgroundColor(colour);
    widget.draw();
  }
  // Waits with the event loop running, since finished need not have arrived when the last draw()
  // returns.
  QTRY_COMPARE(finished.count(), 1);
  QCOMPARE(failed.count(), 0);
  QCOMPARE(recorder.written(), 3);
  for (int i = 0; i < 3; ++i) {
    const QImage frame(recorder.framePath(i), "PNG");
    QVERIFY2(!frame.isNull(), qPrintable(recorder.framePath(i)));
    QCOMPARE(frame.size(), QSize(40, 30));
    QCOMPARE(QColor(frame.pixel(20, 15)), colours[i]);
  }
  QCOMPARE(QFileInfo(recorder.framePath(0)).fileName(), QString("frame-0000.png"));
  QVERIFY(!QFile::exists(recorder.framePath(3)));
}

void tst_FrameRecorder::refusesAFolderItCannotMake() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile file(dir.filePath("plain-file"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  omx::GlMainWidget widget;
  // The parent is an ordinary file, so creating the folder fails whatever the user's permissions
  // are.
  const QString folder = dir.filePath("plain-file/frames");
  FrameRecorder recorder(&widget, folder, 2);
  QString error;
  QVERIFY(!recorder.start(&error));
  QVERIFY2(error.contains(folder), qPrintable(error));
}

QTEST_MAIN(tst_FrameRecorder)
#include "tst_framerecorder.moc"
