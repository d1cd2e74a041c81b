// Exports of the animation, decoded again with libavformat and libavcodec:
// the frame count and size, the moment each frame shows (a sprite sheet of
// one solid colour per frame makes it readable from a pixel), the frame
// times, an MP4 frame against the PNG of the same moment, the failures that
// must leave nothing behind, the window's animation afterwards, and the
// command line.

#include <csignal>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeLine>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <ormel/GlMainWidget.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>

#include "AnimationExporter.h"
#include "AnimatorControls.h"
#include "AnimatorPanel.h"
#include "ExportAnimator.h"
#include "ExportDialog.h"
#include "ExportMenu.h"
#include "MainWindow.h"
#include "GraphMLReader.h"
#include "SampleGraph.h"
#include "ScratchTargets.h"
#include "VideoWriter.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

// The fixture's sprite sheet: 16 frames of 8 x 8 pixels, left to right,
// frame i a solid colour whose red is 16 i, green 255 - 16 i, blue 128:
// neighbours lie far enough apart for a lossy codec to keep them apart.
constexpr int SheetFrames = 16;

QRgb frameColour(int frame) {
  return qRgb(16 * frame, 255 - 16 * frame, 128);
}

// The sheet frame whose colour the pixel is close to; -1 when none is.
int frameOf(QRgb pixel) {
  for (int frame = 0; frame < SheetFrames; ++frame) {
    const QRgb c = frameColour(frame);
    if (qAbs(qRed(pixel) - qRed(c)) <= 6 && qAbs(qGreen(pixel) - qGreen(c)) <= 6 &&
        qAbs(qBlue(pixel) - qBlue(c)) <= 6)
      return frame;
  }
  return -1;
}

// One node that shows the sheet, filling the middle of the view.
QString writeFixture(const QDir& dir) {
  QImage sheet(8 * SheetFrames, 8, QImage::Format_RGB32);
  for (int frame = 0; frame < SheetFrames; ++frame)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        sheet.setPixel(8 * frame + x, y, frameColour(frame));
  if (!sheet.save(dir.filePath("frames16.png"), "PNG"))
    return QString();
  const QString path = dir.filePath("one.graphml");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QString();
  file.write("<?xml version='1.0' encoding='UTF-8'?>\n"
             "<graphml xmlns='http://graphml.graphdrawing.org/xmlns'>\n"
             "  <key id='x' for='node' attr.name='x' attr.type='double'/>\n"
             "  <key id='y' for='node' attr.name='y' attr.type='double'/>\n"
             "  <key id='size' for='node' attr.name='size' attr.type='double'/>\n"
             "  <key id='speed' for='node' attr.name='speed' attr.type='double'/>\n"
             "  <key id='sheet' for='node' attr.name='viewTexture' attr.type='string'/>\n"
             "  <graph edgedefault='directed'>\n"
             "    <node id='n'><data key='x'>0</data><data key='y'>0</data>"
             "<data key='size'>3</data><data key='speed'>1</data>"
             "<data key='sheet'>frames16.png</data></node>\n"
             "  </graph>\n"
             "</graphml>\n");
  return file.error() == QFile::NoError ? path : QString();
}

// What a file holds, decoded: every frame as an RGB image with its time.
struct Decoded {
  QString error;
  QSize size;
  QVector<QImage> frames;
  QVector<double> seconds;
};

Decoded decode(const QString& path) {
  Decoded result;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
    result.error = "cannot open " + path;
    return result;
  }
  avformat_find_stream_info(container, nullptr);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) {
    result.error = "no video stream in " + path;
    avformat_close_input(&container);
    return result;
  }
  const AVStream* stream = container->streams[index];
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  result.size = QSize(codec->width, codec->height);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto take = [&] {
    while (avcodec_receive_frame(codec, frame) >= 0) {
      QImage image(frame->width, frame->height, QImage::Format_RGB32);
      SwsContext* scaler = sws_getContext(frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), frame->width,
                                          frame->height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr,
                                          nullptr, nullptr);
      uint8_t* planes[1] = {image.bits()};
      const int strides[1] = {static_cast<int>(image.bytesPerLine())};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(scaler);
      result.frames.append(image);
      result.seconds.append(frame->best_effort_timestamp * av_q2d(stream->time_base));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(container, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(codec, packet);
      take();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(codec, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&container);
  return result;
}

// The frames of a PNG sequence NAME.png: NAME-0000.png and on.
Decoded readSequence(const QString& path, int fps) {
  Decoded result;
  const QFileInfo info(path);
  for (int i = 0;; ++i) {
    const QString frame =
        info.dir().filePath(QString("%1-%2.png").arg(info.completeBaseName()).arg(i, 4, 10, QChar('0')));
    if (!QFile::exists(frame))
      break;
    result.frames.append(QImage(frame).convertToFormat(QImage::Format_RGB32));
    result.seconds.append(static_cast<double>(i) / fps);
    result.size = result.frames.last().size();
  }
  return result;
}

// The peak signal-to-noise ratio of the luma (BT.601 weights), in dB: what
// video coding is measured by, since yuv420p keeps colour at half the
// resolution by design.
double lumaPsnr(const QImage& a, const QImage& b) {
  const auto luma = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
  double squares = 0.0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const double d = luma(a.pixel(x, y)) - luma(b.pixel(x, y));
      squares += d * d;
    }
  }
  const double mean = squares / (static_cast<double>(a.width()) * a.height());
  return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The window's part: a view of the graph with the animator on it, as the
// viewer's window has them.
struct Window {
  std::unique_ptr<omx::Graph> graph;
  std::unique_ptr<omx::NodeLinkDiagramComponent> view;
  std::unique_ptr<omx::Interactor> animator;
  std::unique_ptr<QWidget> panel;

  explicit Window(std::unique_ptr<omx::Graph> g) : graph(std::move(g)) {
    view = std::make_unique<omx::NodeLinkDiagramComponent>();
    view->setGraph(graph.get());
    view->getGlMainWidget()->resize(200, 150);
    animator.reset(dynamic_cast<omx::Interactor*>(
        omx::PluginLister::getPluginObject(omx::viewer::AnimatorPanel::PluginName)));
    animator->construct();
    panel.reset(animator->configurationWidget());
    animator->setView(view.get());
  }
  ~Window() {
    animator->uninstall();
    animator->setView(nullptr);
    animator.reset();
    panel.reset();
  }
  QSlider* slider() const { return panel->findChild<QSlider*>("speedSlider"); }
  QTimeLine* timeLine() const { return omx::viewer::AnimatorControls::timeLineOf(animator.get()); }
  int shownValue() const {
    omx::IntegerProperty* frames =
        view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData()->getElementAnimationFrame();
    return frames->getNodeValue(omx::node(0));
  }
};

using Run = omx::test::ProgramRun;

// Runs the viewer off-screen; false when it did not start or end normally.
bool runViewer(const QStringList& arguments, Run* run) {
  return omx::test::runProgram(ORMEL_VIEWER_PATH, arguments, run, 120000);
}

QStringList folderContents(const QString& path) {
  return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name);
}

} // namespace

class tst_Export : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void framesAreMoments_data();
  void framesAreMoments();
  void timelineRestartsAsWhenPlaying_data();
  void timelineRestartsAsWhenPlaying();
  void mp4FrameMatchesThePngOfTheSameMoment();
  void failuresLeaveNothingBehind_data();
  void failuresLeaveNothingBehind();
  void replacesOnlyRegularFiles_data();
  void replacesOnlyRegularFiles();
  void pngSequenceIsReplacedWhole();
  void stoppingSignalsLeaveNoPart_data();
  void stoppingSignalsLeaveNoPart();
  void removesOnlyItsOwnStaleParts();
  void encoderFailureGivesTheEncodersReason();
  void windowAnimationIsLeftAsItWas_data();
  void windowAnimationIsLeftAsItWas();
  void windowExport_data();
  void windowExport();
  void savePicture();
  void commandLineExport();
  void exportDrawsByTheViewOptions();
  void badCommandLine_data();
  void badCommandLine();

private:
  std::unique_ptr<omx::Graph> fixtureGraph();
  // The window on the fixture graph, the animator active, shown at 400 x 300.
  bool showWithTheFixture(omx::viewer::MainWindow& window);

  QTemporaryDir fixtures_;
  QString fixture_;
};

void tst_Export::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  std::string error;
  QVERIFY2(omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error), error.c_str());
  QVERIFY(fixtures_.isValid());
  fixture_ = writeFixture(QDir(fixtures_.path()));
  QVERIFY(!fixture_.isEmpty());
}

std::unique_ptr<omx::Graph> tst_Export::fixtureGraph() {
  omx::viewer::GraphMLReader reader(fixture_);
  return reader.read();
}

bool tst_Export::showWithTheFixture(omx::viewer::MainWindow& window) {
  window.setGraph(fixtureGraph(), "one.graphml");
  window.addInteractors();
  window.resize(400, 300);
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

void tst_Export::framesAreMoments_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("fps");
  QTest::addColumn<int>("slider");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QSize>("fileSize");
  QTest::addColumn<int>("count");
  // The sheet frame of the first frames, worked out from the animator's
  // rule: one texture frame a tick at slider 0, one every third tick at 2,
  // two a tick at -1; 25 ticks a second.
  QTest::addColumn<QVector<int>>("shown");
  QTest::newRow("mp4, 25 fps") << "a.mp4" << 25 << 0 << QSize(64, 48) << QSize(64, 48) << 25
                               << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1};
  QTest::newRow("mp4, odd size") << "a.mp4" << 25 << 0 << QSize(65, 49) << QSize(64, 48) << 25
                                 << QVector<int>{0, 1, 2, 3};
  // Ticks 0, 2.5, 5, 7.5, ...: whole ticks 0, 2, 5, 7, 10, 12, 15, 17, 20, 22.
  QTest::newRow("webm, 10 fps") << "a.webm" << 10 << 0 << QSize(64, 48) << QSize(64, 48) << 10
                                << QVector<int>{0, 2, 5, 7, 10, 12, 15, 1, 4, 6};
  QTest::newRow("gif, slider 2") << "a.gif" << 25 << 2 << QSize(64, 48) << QSize(64, 48) << 25
                                 << QVector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
  QTest::newRow("gif, slider -1, odd size") << "a.gif" << 25 << -1 << QSize(65, 49) << QSize(65, 49)
                                            << 25 << QVector<int>{0, 2, 4, 6, 8, 10, 12, 14, 0, 2};
  QTest::newRow("png, 50 fps") << "a.png" << 50 << 0 << QSize(64, 48) << QSize(64, 48) << 50
                               << QVector<int>{0, 0, 1, 1, 2, 2, 3, 3};
}

void tst_Export::framesAreMoments() {
  QFETCH(QString, name);
  QFETCH(int, fps);
  QFETCH(int, slider);
  QFETCH(QSize, size);
  QFETCH(QSize, fileSize);
  QFETCH(int, count);
  QFETCH(QVector<int>, shown);

  Window window(fixtureGraph());
  window.slider()->setValue(slider);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(name);
  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSeconds(1.0);
  exporter.setFps(fps);
  exporter.setSize(size);
  QString error;
  QVERIFY2(exporter.exportTo(path, nullptr, &error), qPrintable(error));

  const Decoded file = name.endsWith(".png") ? readSequence(path, fps) : decode(path);
  QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
  QCOMPARE(file.size, fileSize);
  QCOMPARE(file.frames.size(), count);
  for (int k = 0; k < count; ++k) {
    QVERIFY2(qAbs(file.seconds[k] - static_cast<double>(k) / fps) < 0.002,
             qPrintable(QString("frame %1 at %2 s").arg(k).arg(file.seconds[k])));
    if (k < shown.size()) {
      const QImage& image = file.frames[k];
      const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
      QVERIFY2(frameOf(centre) == shown[k],
               qPrintable(QString("frame %1 shows sheet frame %2 (%3), expected %4")
                              .arg(k)
                              .arg(frameOf(centre))
                              .arg(QColor(centre).name())
                              .arg(shown[k])));
    }
  }
  QCOMPARE(QStringList(exporter.writtenFiles()).size(), name.endsWith(".png") ? count : 1);
}

void tst_Export::timelineRestartsAsWhenPlaying_data() {
  QTest::addColumn<int>("slider");
  QTest::addColumn<int>("ticks");
  QTest::addColumn<int>("shown");
  // The timeline runs 1500 ticks, then restarts from its first frame: at
  // slider 0 every tick steps, 1503 steps, sheet frame 1503 mod 16 = 15.
  QTest::newRow("slider 0") << 0 << 1503 << 15;
  // At slider 5 one step every 6 ticks: 250 steps by tick 1500, then the
  // restart counts from 0 again: step 251 at tick 1506 (sheet frame 11), not
  // yet at 1505 (250: sheet frame 10).
  QTest::newRow("slider 5, before") << 5 << 1505 << 10;
  QTest::newRow("slider 5, after") << 5 << 1506 << 11;
}

void tst_Export::timelineRestartsAsWhenPlaying() {
  QFETCH(int, slider);
  QFETCH(int, ticks);
  QFETCH(int, shown);
  Window window(fixtureGraph());
  window.slider()->setValue(slider);
  omx::viewer::ExportAnimator animation;
  QString error;
  QVERIFY2(animation.setUp(window.view.get(), window.panel.get(), QSize(32, 32), &error),
           qPrintable(error));
  QCOMPARE(animation.ticksPerSecond(), 25.0);
  animation.advanceTo(ticks);
  QCOMPARE(animation.ticks(), static_cast<long long>(ticks));
  QCOMPARE(frameOf(animation.picture().pixel(16, 16)), shown);
}

void tst_Export::mp4FrameMatchesThePngOfTheSameMoment() {
  Window window(omx::viewer::SampleGraph::create());
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSeconds(0.6);
  exporter.setSize(QSize(240, 180));
  QString error;
  QVERIFY2(exporter.exportTo(dir.filePath("v.mp4"), nullptr, &error), qPrintable(error));
  QVERIFY2(exporter.exportTo(dir.filePath("v.png"), nullptr, &error), qPrintable(error));
  const Decoded video = decode(dir.filePath("v.mp4"));
  QCOMPARE(video.frames.size(), 15);
  const QImage still(dir.filePath("v-0011.png"));
  QVERIFY(!still.isNull());
  // The same moment lies above 28 dB (about 30.7 at this size, where thin
  // antialiased lines are most of the picture); another moment, a
  // different picture, far below it (about 17).
  const double same = lumaPsnr(video.frames[11], still.convertToFormat(QImage::Format_RGB32));
  const double other = lumaPsnr(video.frames[5], still.convertToFormat(QImage::Format_RGB32));
  QVERIFY2(same > 28.0, qPrintable(QString("PSNR %1 dB").arg(same)));
  QVERIFY2(other < same - 3.0, qPrintable(QString("PSNR %1 dB against %2 dB").arg(other).arg(same)));
}

void tst_Export::failuresLeaveNothingBehind_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("fullDisk"); // the target in a full file system, the folder "full"
  QTest::addColumn<int>("cancelAt");
  QTest::addColumn<QString>("named");
  QTest::newRow("unknown extension") << "out.avi" << false << 0 << "known are .gif, .mp4, .png, .webm";
  QTest::newRow("missing folder") << "missing/out.mp4" << false << 0 << "does not exist";
  QTest::newRow("full disk, mp4") << "full/full.mp4" << true << 0 << "No space left on device";
  QTest::newRow("full disk, gif") << "full/full.gif" << true << 0 << "No space left on device";
  QTest::newRow("full disk, png") << "full/full.png" << true << 0
                                  << "Cannot write the frame '%1/full/full-0000.png': No space left on device";
  QTest::newRow("cancel halfway, mp4") << "out.mp4" << false << 12 << "cancelled at 48%";
  // A GIF looks at every frame twice: the palette's pass, then the writing.
  QTest::newRow("cancel in the palette pass, gif") << "out.gif" << false << 12 << "cancelled at 24%";
  QTest::newRow("cancel in the writing pass, gif") << "out.gif" << false << 37 << "cancelled at 74%";
  QTest::newRow("cancel halfway, png") << "out.png" << false << 12 << "cancelled at 48%";
}

void tst_Export::failuresLeaveNothingBehind() {
  QFETCH(QString, target);
  QFETCH(bool, fullDisk);
  QFETCH(int, cancelAt);
  QFETCH(QString, named);
  if (fullDisk && !omx::test::isRoot())
    QSKIP("mounting a small file system takes root");

  Window window(fixtureGraph());
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  named.replace("%1", dir.path());
  std::unique_ptr<omx::test::FullFileSystem> full;
  if (fullDisk) {
    full = std::make_unique<omx::test::FullFileSystem>(dir.filePath("full"));
    QVERIFY(full->isMounted());
  }
  // Files of the names the export would write, which must stay as they are.
  for (const char* name : {"out.avi", "out.mp4", "out.gif", "out-0000.png"}) {
    QFile old(dir.filePath(name));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  const QStringList before = folderContents(dir.path());

  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSeconds(1.0);
  exporter.setSize(QSize(64, 48));
  int calls = 0;
  const auto progress = [&](int written, int total) {
    ++calls;
    return cancelAt == 0 || written < cancelAt || total == 0;
  };
  QString error;
  QVERIFY(!exporter.exportTo(dir.filePath(target), progress, &error));
  QVERIFY2(error.contains(named), qPrintable(error));
  QCOMPARE(exporter.wasCancelled(), cancelAt > 0);
  if (cancelAt > 0)
    QCOMPARE(calls, cancelAt);
  QVERIFY(exporter.writtenFiles().isEmpty());
  QCOMPARE(folderContents(dir.path()), before);
  for (const char* name : {"out.avi", "out.mp4", "out.gif", "out-0000.png"}) {
    QFile old(dir.filePath(name));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
  }
  if (full)
    QCOMPARE(folderContents(full->path()), QStringList{"filler"});
}

void tst_Export::replacesOnlyRegularFiles_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("obstacle"); // what stands in the way, of that name
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("expected"); // %1: the obstacle's path
  const QString notRegular = "it is %1, not a regular file; only regular files are replaced";
  const QString fifo = notRegular.arg("a FIFO (named pipe)");
  const QString device = notRegular.arg("a character device");
  const QString readOnly = "the file is read-only";
  QTest::newRow("mp4 onto a fifo") << "out.mp4" << "out.mp4" << "fifo" << "Cannot write '%1': " + fifo;
  QTest::newRow("mp4 onto a device") << "out.mp4" << "out.mp4" << "null" << "Cannot write '%1': " + device;
  QTest::newRow("mp4 onto a read-only file") << "out.mp4" << "out.mp4" << "read-only"
                                             << "Cannot write '%1': " + readOnly;
  QTest::newRow("gif onto a device") << "out.gif" << "out.gif" << "full" << "Cannot write '%1': " + device;
  QTest::newRow("webm onto a read-only file") << "out.webm" << "out.webm" << "read-only"
                                              << "Cannot write '%1': " + readOnly;
  QTest::newRow("png frame a fifo") << "out.png" << "out-0003.png" << "fifo"
                                    << "Cannot replace the frame '%1': " + fifo;
  QTest::newRow("png frame a device") << "out.png" << "out-0000.png" << "null"
                                      << "Cannot replace the frame '%1': " + device;
  QTest::newRow("png frame read-only") << "out.png" << "out-0001.png" << "read-only"
                                       << "Cannot replace the frame '%1': " + readOnly;
}

// Export replaces regular files only, and refuses read-only ones as Save does.
void tst_Export::replacesOnlyRegularFiles() {
  QFETCH(QString, target);
  QFETCH(QString, obstacle);
  QFETCH(QString, kind);
  QFETCH(QString, expected);
  if ((kind == "null" || kind == "full") && !omx::test::isRoot())
    QSKIP("device nodes are made by root only");
  Window window(fixtureGraph());
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(obstacle);
  if (kind == "read-only") {
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  } else {
    QVERIFY(omx::test::makeNode(kind, path));
  }
  // A reader, so that a writer opening the FIFO would not wait for one.
  const int reader = kind == "fifo" ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK) : -1;
  const QStringList before = folderContents(dir.path());
  const QString node = omx::test::nodeOf(path);

  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSeconds(0.2);
  exporter.setSize(QSize(32, 24));
  QString error;
  const bool written = exporter.exportTo(dir.filePath(target), {}, &error);
  if (reader >= 0)
    ::close(reader);
  QVERIFY(!written);
  QCOMPARE(error, expected.arg(path));
  QCOMPARE(omx::test::nodeOf(path), node);
  QCOMPARE(folderContents(dir.path()), before);
  if (kind == "read-only") {
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
  }
}

// A PNG sequence replaces the one of its name as a whole: no old frame is
// left among the new ones, and a failure at the end keeps the old ones.
void tst_Export::pngSequenceIsReplacedWhole() {
  Window window(fixtureGraph());
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Names that are not frames of the sequence seq.png.
  for (const char* name : {"seq-1.png", "seq-notes.png", "other-0003.png", "seq-0003.png.txt"}) {
    QFile other(dir.filePath(name));
    QVERIFY(other.open(QIODevice::WriteOnly));
  }
  const QString target = dir.filePath("seq.png");
  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSize(QSize(32, 24));
  exporter.setSeconds(1.0);
  exporter.setFps(10);
  QString error;
  QVERIFY2(exporter.exportTo(target, {}, &error), qPrintable(error));
  QCOMPARE(exporter.writtenFiles().size(), 10);
  exporter.setFps(5);
  QVERIFY2(exporter.exportTo(target, {}, &error), qPrintable(error));
  const QStringList sequence{"seq-0000.png", "seq-0001.png", "seq-0002.png", "seq-0003.png", "seq-0004.png"};
  QStringList expected = sequence + QStringList{"other-0003.png", "seq-0003.png.txt", "seq-1.png", "seq-notes.png"};
  expected.sort();
  QCOMPARE(folderContents(dir.path()), expected);

  std::vector<QByteArray> old;
  for (const QString& name : sequence) {
    QFile frame(dir.filePath(name));
    QVERIFY(frame.open(QIODevice::ReadOnly));
    old.push_back(frame.readAll());
  }
  omx::viewer::VideoWriter writer;
  QVERIFY2(writer.open(target, QSize(32, 24), 5, &error), qPrintable(error));
  QImage picture(32, 24, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int i = 0; i < 3; ++i)
    QVERIFY2(writer.write(picture, &error), qPrintable(error));
  // The last old frame turns read-only while the new ones are written.
  QVERIFY(QFile::setPermissions(dir.filePath("seq-0004.png"), QFileDevice::ReadOwner));
  QVERIFY(!writer.finish(&error));
  QCOMPARE(error, QString("Cannot replace the frame '%1': the file is read-only").arg(dir.filePath("seq-0004.png")));
  QCOMPARE(folderContents(dir.path()), expected);
  for (int i = 0; i < sequence.size(); ++i) {
    QFile frame(dir.filePath(sequence[i]));
    QVERIFY(frame.open(QIODevice::ReadOnly));
    QVERIFY2(frame.readAll() == old[static_cast<std::size_t>(i)], qPrintable(sequence[i]));
  }
}

void tst_Export::stoppingSignalsLeaveNoPart_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<int>("signal");
  for (const char* target : {"out.mp4", "out.png"}) {
    QTest::addRow("%s, SIGINT", target) << target << SIGINT;
    QTest::addRow("%s, SIGTERM", target) << target << SIGTERM;
    QTest::addRow("%s, SIGHUP", target) << target << SIGHUP;
    // Not to be caught: the next export into the folder removes the part.
    QTest::addRow("%s, SIGKILL", target) << target << SIGKILL;
  }
}

// A signal that stops the viewer in the middle of an export leaves nothing
// of it; the signal still stops the viewer as it would have.
void tst_Export::stoppingSignalsLeaveNoPart() {
  QFETCH(QString, target);
  QFETCH(int, signal);
  // A test started in the background of a shell inherits SIGINT ignored,
  // and so would the viewer, which leaves an ignored signal ignored.
  if (signal != SIGKILL)
    std::signal(signal, SIG_DFL);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QProcess viewer;
  viewer.setProcessEnvironment(omx::test::offscreenEnvironment());
  viewer.start(ORMEL_VIEWER_PATH,
               {"--size", "64x64", "--export", dir.filePath(target), "--seconds", "600", fixture_});
  QVERIFY(viewer.waitForStarted());
  // Once the export has written into its part: bytes of a file, or a frame of a folder.
  const auto partWritten = [&dir] {
    for (const QFileInfo& entry : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      if (entry.isDir() ? !folderContents(entry.filePath()).isEmpty() : entry.size() > 0)
        return true;
    return false;
  };
  QTRY_VERIFY_WITH_TIMEOUT(partWritten() || viewer.state() == QProcess::NotRunning, 60000);
  QVERIFY2(viewer.state() == QProcess::Running, viewer.readAllStandardError().constData());
  QCOMPARE(::kill(static_cast<pid_t>(viewer.processId()), signal), 0);
  QVERIFY(viewer.waitForFinished(60000));
  QCOMPARE(viewer.exitStatus(), QProcess::CrashExit);
  QStringList expected;
  if (signal == SIGKILL) {
    QCOMPARE(folderContents(dir.path()).size(), 1);
    Run run;
    QVERIFY(runViewer({"--size", "64x64", "--export", dir.filePath(target), "--seconds", "0.12", fixture_}, &run));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    expected = target == "out.mp4" ? QStringList{"out.mp4"}
                                   : QStringList{"out-0000.png", "out-0001.png", "out-0002.png"};
  }
  QCOMPARE(folderContents(dir.path()), expected);
}

// Parts left by a process that is gone are removed by the next export into
// the folder; nothing else of a like name is.
void tst_Export::removesOnlyItsOwnStaleParts() {
  QProcess ended;
  ended.start("true", QStringList());
  QVERIFY(ended.waitForStarted());
  const QString gone = QString::number(ended.processId());
  QVERIFY(ended.waitForFinished());
  // The test's parent runs all along.
  const QString running = QString::number(getppid());

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir folder(dir.path());
  const QStringList stale{".out.mp4.ormel-" + gone + "-a1B2c3.part", ".other.gif.ormel-" + gone + "-Zz9yY8.part"};
  QStringList kept{".out.mp4.ormel-" + running + "-a1B2c3.part",
                   ".out.mp4.a1B2c3.part",
                   ".out.mp4.ormel-" + gone + "-a1B2.part",
                   "out.mp4.ormel-" + gone + "-a1B2c3.part",
                   ".out.mp4.ormel-" + gone + "-a1B2c3.partial",
                   ".ormel-" + gone + "-a1B2c3.part",
                   "notes.part"};
  for (const QString& name : stale + kept) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("part");
  }
  // A PNG sequence's part folder, with a frame.
  QVERIFY(folder.mkdir(".seq.png.ormel-" + gone + "-q1w2e3.part"));
  QFile frame(folder.filePath(".seq.png.ormel-" + gone + "-q1w2e3.part/seq-0000.png"));
  QVERIFY(frame.open(QIODevice::WriteOnly));
  frame.close();

  Window window(fixtureGraph());
  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSeconds(0.2);
  exporter.setSize(QSize(32, 24));
  QString error;
  QVERIFY2(exporter.exportTo(folder.filePath("out.mp4"), {}, &error), qPrintable(error));
  kept.append("out.mp4");
  kept.sort();
  QCOMPARE(folderContents(dir.path()), kept);
}

// An encoder that cannot start for want of memory says so, and for what
// size, rather than "Generic error in an external library".
void tst_Export::encoderFailureGivesTheEncodersReason() {
#ifdef ORMEL_SANITIZE
  QSKIP("the sanitizers' shadow memory does not fit under an address-space limit");
#endif
  const QString prlimit = QStandardPaths::findExecutable("prlimit");
  if (prlimit.isEmpty())
    QSKIP("needs prlimit (util-linux)");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QProcess viewer;
  viewer.setProcessEnvironment(omx::test::offscreenEnvironment());
  // 2 GB of address space: the viewer and its 8192 x 8192 frame fit, x264's
  // frames for that size do not.
  viewer.start(prlimit, {"--as=2147483648", ORMEL_VIEWER_PATH, "--size", "8192x8192", "--export",
                         dir.filePath("big.mp4"), "--seconds", "0.04", fixture_});
  QVERIFY(viewer.waitForFinished(120000));
  const QString err = QString::fromLocal8Bit(viewer.readAllStandardError());
  QCOMPARE(viewer.exitCode(), 1);
  QVERIFY2(err.contains(QString("ormel-viewer: Cannot start the H.264 encoder for frames of 8192x8192: ")), qPrintable(err));
  QVERIFY2(err.contains(QRegularExpression("\\(x264 \\[error\\]: malloc of size [0-9]+ failed\\)")), qPrintable(err));
  QCOMPARE(folderContents(dir.path()), QStringList());
}

void tst_Export::windowAnimationIsLeftAsItWas_data() {
  QTest::addColumn<bool>("playing");
  QTest::newRow("paused") << false;
  QTest::newRow("playing") << true;
}

void tst_Export::windowAnimationIsLeftAsItWas() {
  QFETCH(bool, playing);
  Window window(fixtureGraph());
  QTimeLine* timeLine = window.timeLine();
  QVERIFY(timeLine);
  // Seven ticks into the animation, one after another: sheet frame 7.
  for (int tick = 1; tick <= 7; ++tick)
    timeLine->setCurrentTime(tick * 40 + 20);
  QCOMPARE(window.shownValue(), -7);
  if (playing)
    window.panel->findChild<QAbstractButton*>("playButton")->click();
  const QTimeLine::State state = timeLine->state();
  QCOMPARE(state, playing ? QTimeLine::Running : QTimeLine::Paused);
  const int time = timeLine->currentTime();

  omx::viewer::AnimationExporter exporter(window.view.get(), window.animator.get());
  exporter.setSeconds(0.4);
  exporter.setSize(QSize(64, 48));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  bool untouched = true;
  const auto progress = [&](int, int) {
    untouched = untouched && timeLine->state() == QTimeLine::Paused && window.shownValue() == -7 &&
                timeLine->currentTime() == time;
    return true;
  };
  QString error;
  QVERIFY2(exporter.exportTo(dir.filePath("a.png"), progress, &error), qPrintable(error));
  QVERIFY2(untouched, "the window's animation moved during the export");
  QCOMPARE(timeLine->state(), state);
  QCOMPARE(window.shownValue(), -7);
  QCOMPARE(timeLine->currentTime(), time);
}

void tst_Export::windowExport_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("cancel");
  QTest::addColumn<QString>("box"); // what a message box says, if one comes
  QTest::addColumn<QString>("status");
  QTest::newRow("written") << "w.mp4" << false << "" << "Exported to ";
  QTest::newRow("cancelled") << "w.mp4" << true << "" << "Export cancelled";
  QTest::newRow("missing folder") << "missing/w.mp4" << false << "does not exist" << "";
}

// The whole way through the window: the dialog filled in and accepted, the
// progress dialog, its Cancel, and the message box of a failure.
void tst_Export::windowExport() {
  QFETCH(QString, target);
  QFETCH(bool, cancel);
  QFETCH(QString, box);
  QFETCH(QString, status);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  omx::viewer::MainWindow window;
  QVERIFY(showWithTheFixture(window));

  if (!box.isEmpty())
    omx::test::expectMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
  const QString path = dir.filePath(target);
  bool sawDialog = false;
  bool sawProgress = false;
  QString boxText;
  QTimer driver;
  connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<omx::viewer::ExportDialog*>(modal)) {
      sawDialog = true;
      dialog->findChild<QLineEdit*>("path")->setText(path);
      dialog->findChild<QDoubleSpinBox*>("seconds")->setValue(2.0);
      dialog->findChild<QSpinBox*>("fps")->setValue(10);
      dialog->findChild<QRadioButton*>("customSize")->setChecked(true);
      dialog->findChild<QSpinBox*>("width")->setValue(48);
      dialog->findChild<QSpinBox*>("height")->setValue(32);
      dialog->accept();
    } else if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
      sawProgress = true;
      if (cancel && progress->value() >= 5)
        progress->cancel();
    } else if (auto* message = qobject_cast<QMessageBox*>(modal)) {
      boxText = message->text();
      message->accept();
    }
  });
  driver.start(1);
  // A progress dialog shows at its first value already; each frame it
  // processes events, so the driver sees it.
  const bool written = omx::viewer::ExportMenu::exportAnimation(&window);
  driver.stop();
  QVERIFY(sawDialog);
  QCOMPARE(written, box.isEmpty() && !cancel);
  QVERIFY2(boxText.contains(box), qPrintable(boxText));
  QCOMPARE(boxText.isEmpty(), box.isEmpty());
  const QString shown = window.statusBar()->currentMessage();
  QVERIFY2(status.isEmpty() ? !shown.contains("Export") : shown.contains(status), qPrintable(shown));
  if (written) {
    QVERIFY(sawProgress);
    const Decoded file = decode(path);
    QCOMPARE(file.size, QSize(48, 32));
    QCOMPARE(file.frames.size(), 20);
  } else {
    QCOMPARE(folderContents(dir.path()), QStringList());
  }
}

void tst_Export::savePicture() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  omx::viewer::MainWindow window;
  QVERIFY(showWithTheFixture(window));
  QString error;
  QVERIFY2(omx::viewer::ExportMenu::savePicture(&window, dir.filePath("v.png"), &error), qPrintable(error));
  const QImage picture(dir.filePath("v.png"));
  QCOMPARE(picture.size(), window.view()->getGlMainWidget()->size());
  QCOMPARE(frameOf(picture.pixel(picture.width() / 2, picture.height() / 2)), 0);
  QVERIFY(!omx::viewer::ExportMenu::savePicture(&window, dir.filePath("missing/v.png"), &error));
  QVERIFY2(error.contains("missing/v.png"), qPrintable(error));
  // Only a regular file is replaced.
  const QString fifo = dir.filePath("fifo.png");
  QVERIFY(omx::test::makeNode("fifo", fifo));
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  QVERIFY(!omx::viewer::ExportMenu::savePicture(&window, fifo, &error));
  ::close(reader);
  QCOMPARE(error, QString("Cannot write '%1': it is a FIFO (named pipe), not a regular file; only regular "
                          "files are replaced")
                      .arg(fifo));
  QCOMPARE(omx::test::nodeOf(fifo), QString("fifo"));
}

// The export's own view draws by the window's settings: a node drawn a
// quarter of its size leaves the view around it empty.
void tst_Export::exportDrawsByTheViewOptions() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  Run run;
  QVERIFY(runViewer({"--size", "64x64", "--node-scale", "0.25", "--max-node-share", "0", "--export",
                     dir.filePath("small.png"), "--seconds", "0.04", "--fps", "25", fixture_},
                    &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  const QImage frame(dir.filePath("small-0000.png"));
  QCOMPARE(frame.size(), QSize(64, 64));
  QCOMPARE(frameOf(frame.pixel(32, 32)), 0);
  QCOMPARE(QColor(frame.pixel(48, 32)), QColor(Qt::white));
}

void tst_Export::commandLineExport() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString out = dir.filePath("cli.webm");
  Run run;
  // The node fills the view (no maximum share), so that the encoding keeps its colour.
  QVERIFY(runViewer({"--size", "64x64", "--max-node-share", "0", "--metric", "speed", "--export", out,
                     "--seconds", "1", "--fps", "10", fixture_},
                    &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.out.contains("Exported to " + out), qPrintable(run.out));
  // Not a terminal: no progress line.
  QVERIFY2(!run.err.contains("Exporting: "), qPrintable(run.err));
  const Decoded file = decode(out);
  QCOMPARE(file.size, QSize(64, 64));
  QCOMPARE(file.frames.size(), 10);
  // One node: its metric spans nothing, so it runs at full speed.
  QCOMPARE(frameOf(file.frames[3].pixel(32, 32)), 7);

  QVERIFY(runViewer({"--size", "64x64", "--export", dir.filePath("missing/x.mp4"), fixture_}, &run));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains("does not exist"), qPrintable(run.err));
  QCOMPARE(folderContents(dir.path()), QStringList{"cli.webm"});
}

void tst_Export::badCommandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("named");
  QTest::newRow("unknown extension") << QStringList{"--export", "a.avi"} << ".gif, .mp4, .png, .webm";
  QTest::newRow("seconds alone") << QStringList{"--seconds", "2"} << "--seconds goes with --export";
  QTest::newRow("fps alone") << QStringList{"--fps", "10"} << "--fps goes with --export";
  QTest::newRow("no seconds") << QStringList{"--export", "a.gif", "--seconds", "0"} << "'0'";
  QTest::newRow("fps zero") << QStringList{"--export", "a.gif", "--fps", "0"} << "'0'";
  QTest::newRow("no frame") << QStringList{"--export", "a.gif", "--seconds", "0.01", "--fps", "10"}
                            << "no frame";
  QTest::newRow("export and record") << QStringList{"--export", "a.gif", "--record", "dir"}
                                     << "--export cannot be used with";
}

void tst_Export::badCommandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);
  Run run;
  QVERIFY(runViewer(arguments, &run));
  QCOMPARE(run.exitCode, 2);
  QVERIFY2(run.err.contains(named), qPrintable(run.err));
}

QTEST_MAIN(tst_Export)
#include "tst_export.moc"
