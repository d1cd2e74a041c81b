// The texture cache: what it refuses to load, and how it keeps the textures
// it loads within its budget of decoded bytes.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/AnimatedTexture.h>
#include <ormel/TextureManager.h>

#include "TestSupport.h"
#include "TextureFixtures.h"

namespace {

using Texture = std::shared_ptr<const omx::AnimatedTexture>;

// A 16 x 16 sheet of one colour: 1 KiB of pixels, one frame.
constexpr int Side = 16;

} // namespace

class TestTextureCache : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
    for (int i = 0; i < 8; ++i) {
      QImage sheet(Side, Side, QImage::Format_RGB32);
      sheet.fill(QColor(10 * i, 100, 200));
      QVERIFY(sheet.save(sheet_(i)));
    }
    // What one of those sheets takes in the cache.
    omx::TextureManager& cache = omx::TextureManager::instance();
    cache.setBudget(omx::TextureManager::DefaultBudget);
    one_ = cache.texture(sheet_(0).toStdString())->bytes();
    QVERIFY(one_ >= std::size_t(Side * Side * 4));
    cache.clear();
  }

  void cleanup() {
    omx::TextureManager::instance().clear();
    omx::TextureManager::instance().setBudget(omx::TextureManager::DefaultBudget);
  }

  // A file that is no texture gives no texture, and one warning that says
  // why, not one per call.
  void refusesWithOneWarning_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");
    QTest::newRow("named pipe") << "pipe.png"
                                << "is a named pipe (FIFO), not an image file: only regular files are read as "
                                   "textures";
    QTest::newRow("100000 x 100000 pixels")
        << "huge.png" << "is 100000 x 100000 pixels, more than the 16384 x 16384 a texture may have";
    QTest::newRow("a 1 GB GIF named .png")
        << "gif.png"
        << "is 16000 x 16000 pixels, 256000000 in all, more than the 16777216 pixels (4096 x 4096, 64 MiB "
           "decoded) a texture may have";
  }

  void refusesWithOneWarning() {
    QFETCH(QString, file);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file);
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600) == 0);
    QVERIFY(omx::test::writePngDeclaring(dir.filePath("huge.png"), QSize(100000, 100000)));
    QVERIFY(omx::test::writeGifDeclaring(dir.filePath("gif.png"), QSize(16000, 16000)));

    omx::TextureManager& cache = omx::TextureManager::instance();
    omx::test::expectMessage(QtWarningMsg, QString("texture '%1' %2").arg(path, why));
    QVERIFY(!cache.texture(path.toStdString()));
    QVERIFY(!cache.texture(path.toStdString()));
    QCOMPARE(cache.failedPaths(), std::set<std::string>{path.toStdString()});
    QCOMPARE(cache.bytesAlive(), std::size_t(0));
  }

  // Room for three sheets: a fourth one lets go of the one used least
  // recently, and asking for a texture counts as using it.
  void letsGoOfTheLeastRecentlyUsed() {
    omx::TextureManager& cache = omx::TextureManager::instance();
    cache.setBudget(3 * one_);
    std::weak_ptr<const omx::AnimatedTexture> kept[4];
    for (int i = 0; i < 3; ++i)
      kept[i] = cache.texture(sheet_(i).toStdString());
    QVERIFY(cache.texture(sheet_(0).toStdString()));
    kept[3] = cache.texture(sheet_(3).toStdString());
    QCOMPARE(cache.cachedCount(), std::size_t(3));
    QCOMPARE(cache.bytesAlive(), 3 * one_);
    QVERIFY(!kept[0].expired());
    QVERIFY(kept[1].expired());
    QVERIFY(!kept[2].expired());
    QVERIFY(!kept[3].expired());
    // Asked for again, it is read again.
    QVERIFY(cache.texture(sheet_(1).toStdString()));
    QVERIFY(kept[2].expired());
    // A lower budget lets go at once.
    cache.setBudget(one_);
    QCOMPARE(cache.cachedCount(), std::size_t(1));
    QCOMPARE(cache.bytesAlive(), one_);
    QVERIFY(cache.failedPaths().empty());
  }

  // Textures that a drawing holds stay valid, and count: while they fill
  // the budget, another is not loaded (once warned) until one is let go.
  void heldTexturesStayAndCount() {
    omx::TextureManager& cache = omx::TextureManager::instance();
    cache.setBudget(2 * one_);
    Texture first = cache.texture(sheet_(0).toStdString());
    const Texture second = cache.texture(sheet_(1).toStdString());
    QVERIFY(first && second);
    const std::string third = sheet_(2).toStdString();
    omx::test::expectMessage(
        QtWarningMsg, QString("texture '%1' is not drawn for now: the textures being drawn take %2 bytes, and "
                              "with its %3 bytes they would take more than the %2 bytes that textures may")
                          .arg(QString::fromStdString(third))
                          .arg(2 * one_)
                          .arg(one_));
    QVERIFY(!cache.texture(third));
    QVERIFY(!cache.texture(third));
    QVERIFY(cache.failedPaths().empty());
    first.reset();
    QVERIFY(cache.texture(third));
    QCOMPARE(cache.bytesAlive(), 2 * one_);

    // Forgotten by the cache, a held texture is still whole.
    cache.clear();
    QCOMPARE(cache.cachedCount(), std::size_t(0));
    QCOMPARE(cache.bytesAlive(), one_);
    QCOMPARE(second->frame(0).pixelColor(Side - 1, Side - 1), QColor(10, 100, 200));
  }

  // Threads asking for more sheets than fit, as the drawing threads of one
  // picture do: every texture handed out is whole while held, and what is
  // alive at the end fits the budget.
  void threadsShareTheBudget() {
    omx::TextureManager& cache = omx::TextureManager::instance();
    // Room for the three textures that the other threads hold at most, and
    // one more: none has to wait, but they keep letting go of each other's.
    cache.setBudget(4 * one_);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 200; ++round) {
          const int i = (round + t) % 8;
          const Texture texture = cache.texture(sheet_(i).toStdString());
          if (!texture || texture->frame(0).pixel(Side / 2, Side / 2) != QColor(10 * i, 100, 200).rgb())
            wrong.fetch_add(1);
        }
      });
    for (std::thread& thread : threads)
      thread.join();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(cache.bytesAlive() <= 4 * one_);
    QVERIFY(cache.cachedCount() <= std::size_t(4));
    QVERIFY(cache.failedPaths().empty());
  }

private:
  QString sheet_(int i) const { return dir_.filePath(QString("sheet%1.png").arg(i)); }

  QTemporaryDir dir_;
  std::size_t one_ = 0;
};

QTEST_MAIN(TestTextureCache)
#include "tst_texturecache.moc"
