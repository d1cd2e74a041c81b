// The main widget on the GPU path: which renderer is chosen, and the
// pictures the OpenGL surface shows (the sample graph, after a resize, and
// after the widget moves to another window, which takes its context with
// it) against the CPU picture of the same scene. Needs a display with
// OpenGL 3.3 (CTest runs it under Xvfb); the cases that draw skip, saying
// why, where no context can be made.

#include <memory>

#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/GpuRenderer.h>
#include <ormel/Graph.h>
#include <ormel/RendererChoice.h>

#include "SampleGraph.h"
#include "TestSupport.h"

namespace {

// The mean over the pixels of the largest difference of a channel, and
// the share of pixels more than 32 off.
QPair<double, double> difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull())
    return {255.0, 1.0};
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0.0;
  double far = 0.0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      sum += d;
      far += d > 32 ? 1.0 : 0.0;
    }
  const double pixels = double(x.width()) * x.height();
  return {sum / pixels, far / pixels};
}

} // namespace

class TestGpuMainWidget : public QObject {
  Q_OBJECT

private:
  omx::GpuRenderer::Probe probe_;
  std::unique_ptr<omx::Graph> sample_;

  void requireContext() {
    if (!probe_.usable)
      QSKIP(qPrintable("no usable OpenGL 3.3 context here: " + probe_.error));
  }

  void verifyMatchesCpu(omx::GlMainWidget& widget) {
    const QImage gpu = widget.grabPicture();
    QCOMPARE(gpu.size(), widget.size());
    const QImage cpu = widget.renderImage(widget.size());
    const QPair<double, double> d = difference(cpu, gpu);
    // The sample's nodes are frames of 32 pixels drawn at a few pixels, and
    // its edges thin bands from frames 32 high: the GPU filters
    // them from mipmaps and at level 0 where the CPU scales them by area,
    // a few more levels apart than plain shapes (at most 3 on average, 2 %
    // of pixels more than 32 off, in tst_gpurenderer).
    QVERIFY2(d.first <= 8.0 && d.second <= 0.05,
             qPrintable(QString("mean difference %1, %2 % of pixels more than 32 off").arg(d.first).arg(100 * d.second)));
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    qunsetenv(omx::RendererChoice::EnvironmentVariable);
    probe_ = omx::GpuRenderer::probe();
    sample_ = omx::viewer::SampleGraph::create();
  }

  void choice_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("impossible"); // ask for a format no driver makes
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<QString>("message");
    QTest::newRow("cpu") << "cpu" << "" << false << false << "";
    QTest::newRow("cpu beats the environment") << "cpu" << "gpu" << false << false << "";
    QTest::newRow("auto passes over a software renderer") << "auto" << "" << false << false << "software";
    QTest::newRow("forced gpu") << "gpu" << "" << false << true << "";
    QTest::newRow("gpu by the environment") << "auto" << "GPU" << false << true << "";
    QTest::newRow("forced gpu, no context") << "gpu" << "" << true << false << "cannot be used";
    QTest::newRow("unknown environment value") << "auto" << "fast" << false << false << "fast";
  }
  void choice() {
    QFETCH(QString, mode);
    QFETCH(QString, environment);
    QFETCH(bool, impossible);
    QFETCH(bool, gpu);
    QFETCH(QString, message);
    if (mode != "cpu" && !impossible)
      requireContext();
    if (!probe_.software && (message == "software" || environment == "fast"))
      QSKIP("the renderer here is not a software one");
    omx::RendererChoice::Mode m;
    QVERIFY(omx::RendererChoice::parse(mode, &m));
    QSurfaceFormat format = omx::GpuRenderer::requiredFormat();
    if (impossible)
      format.setVersion(9, 9);
    if (!environment.isEmpty())
      qputenv(omx::RendererChoice::EnvironmentVariable, environment.toUtf8());
    const omx::RendererChoice::Result result = omx::RendererChoice::choose(m, format);
    qunsetenv(omx::RendererChoice::EnvironmentVariable);
    QCOMPARE(result.gpu, gpu);
    const QString said = result.message + result.note;
    if (message.isEmpty())
      QVERIFY2(said.isEmpty(), qPrintable(said));
    else
      QVERIFY2(said.contains(message), qPrintable(said));
    if (message == "software")
      QVERIFY2(result.message.isEmpty(), "the automatic choice of the CPU is no problem to report");
    QCOMPARE(result.description().startsWith(gpu ? "GPU (" : "CPU"), true);
  }

  void parsesModes() {
    omx::RendererChoice::Mode mode = omx::RendererChoice::Mode::Cpu;
    QVERIFY(omx::RendererChoice::parse(" Auto", &mode));
    QCOMPARE(mode, omx::RendererChoice::Mode::Auto);
    QVERIFY(!omx::RendererChoice::parse("opengl", &mode));
    QCOMPARE(mode, omx::RendererChoice::Mode::Auto);
  }

  // The sample graph, then the same widget resized, then moved into
  // another window: its context goes and a new one comes, in which the
  // surface makes its resources again.
  void drawsTheSampleThroughResizeAndReparenting() {
    requireContext();
    auto first = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(first.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* widget = new omx::GlMainWidget;
    layout->addWidget(widget);
    widget->getScene()->setGraph(sample_.get());
    widget->setUseGpu(true);
    first->resize(320, 240);
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first.get()));
    // A draw on a shown widget paints before it returns, as the CPU path
    // renders before it returns: whoever times draw() (the animator's
    // read-out of redraws a second) times the picture, not a request.
    auto* surface = widget->findChild<QOpenGLWidget*>();
    QVERIFY(surface);
    QSignalSpy composed(surface, &QOpenGLWidget::aboutToCompose);
    widget->draw();
    QVERIFY2(composed.count() >= 1, "draw() returned before the surface painted");
    verifyMatchesCpu(*widget);
    QVERIFY(widget->usesGpu());
    QCOMPARE(widget->glRenderer(), probe_.renderer);
    QCOMPARE(widget->gpuInitializations(), 1);
    QVERIFY2(widget->gpuError().isEmpty(), qPrintable(widget->gpuError()));

    first->resize(200, 300);
    QTRY_COMPARE(widget->size(), QSize(200, 300));
    verifyMatchesCpu(*widget);

    QWidget second;
    auto* secondLayout = new QVBoxLayout(&second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    secondLayout->addWidget(widget);
    second.resize(280, 220);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    first.reset();
    QTRY_COMPARE(widget->size(), QSize(280, 220));
    verifyMatchesCpu(*widget);
    QVERIFY2(widget->gpuInitializations() >= 2, "the surface did not make its resources again");

    widget->setUseGpu(false);
    QVERIFY(!widget->usesGpu());
    widget->draw();
    QCOMPARE(widget->grabPicture().size(), widget->size());
  }

  // On a screen of pixel ratio 2 (CTest runs this case again with
  // QT_SCALE_FACTOR=2): the surface draws every pixel of the screen, and
  // shows what the CPU path shows there, the picture of the widget's size
  // with each of its pixels doubled, not the picture of a widget twice as
  // large (thinner lines, smaller dots and labels).
  void highDensityScreen() {
    requireContext();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* widget = new omx::GlMainWidget;
    layout->addWidget(widget);
    widget->getScene()->setGraph(sample_.get());
    widget->setUseGpu(true);
    window.resize(240, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const double ratio = widget->devicePixelRatioF();
    if (ratio == 1.0)
      QSKIP("the screen's device pixel ratio is 1 here; CTest runs this case again with QT_SCALE_FACTOR=2");
    widget->draw();
    const QImage gpu = widget->grabPicture();
    QCOMPARE(gpu.size(), widget->size() * ratio);
    // Compared where both have the widget's pixels: the framebuffer
    // averaged down to them, against the CPU picture.
    const QImage cpu = widget->renderImage(widget->size());
    const QImage averaged = gpu.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPair<double, double> d = difference(cpu, averaged);
    // What a picture of a widget that many times as large, averaged down,
    // gives: fainter lines, smaller dots and labels.
    const QPair<double, double> larger = difference(
        cpu, widget->renderImage(gpu.size()).scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY2(d.first <= 8.0 && d.second <= 0.05 && 2.0 * d.first < larger.first,
             qPrintable(QString("mean difference %1, %2 % of pixels more than 32 off; %3 for the picture "
                                "of a widget %4 times as large")
                            .arg(d.first)
                            .arg(100 * d.second)
                            .arg(larger.first)
                            .arg(ratio)));
  }
};

QTEST_MAIN(TestGpuMainWidget)
#include "tst_gpumainwidget.moc"
