// The list behind File > Open Recent, kept in a settings file of the test's
// own, never in the user's.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "RecentFiles.h"
#include "TestSupport.h"

using omx::viewer::RecentFiles;

class tst_RecentFiles : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void newestFirstOnceEachAtMostEight();
  void keptFromOneRunToTheNext();
  void lastFolder();
};

void tst_RecentFiles::newestFirstOnceEachAtMostEight() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  RecentFiles recent(dir.filePath("settings.ini"));
  QCOMPARE(recent.files(), QStringList());

  recent.add("/graphs/a.graphml");
  recent.add("/graphs/b.graphml");
  recent.add("/graphs/../graphs/a.graphml"); // the same file: moves up, not added twice
  QCOMPARE(recent.files(), (QStringList{"/graphs/a.graphml", "/graphs/b.graphml"}));

  for (int i = 1; i <= 8; ++i)
    recent.add(QString("/graphs/%1.graphml").arg(i));
  QCOMPARE(recent.files(),
           (QStringList{"/graphs/8.graphml", "/graphs/7.graphml", "/graphs/6.graphml",
                        "/graphs/5.graphml", "/graphs/4.graphml", "/graphs/3.graphml",
                        "/graphs/2.graphml", "/graphs/1.graphml"}));

  recent.remove("/graphs/5.graphml");
  recent.remove("/graphs/not-listed.graphml");
  QCOMPARE(recent.files().size(), 7);
  QVERIFY(!recent.files().contains("/graphs/5.graphml"));
}

void tst_RecentFiles::keptFromOneRunToTheNext() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString settings = dir.filePath("settings.ini");
  {
    RecentFiles recent(settings);
    recent.add("relative.graphml"); // kept absolute, so another working folder finds it
    recent.add("/graphs/b.graphml");
  }
  RecentFiles later(settings);
  const QString relative = QDir::current().absoluteFilePath("relative.graphml");
  QCOMPARE(later.files(), (QStringList{"/graphs/b.graphml", relative}));
  QCOMPARE(later.lastFolder(), QString("/graphs"));
}

void tst_RecentFiles::lastFolder() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  RecentFiles recent(dir.filePath("settings.ini"));
  QCOMPARE(recent.lastFolder(), QString());
  recent.add("/graphs/a.graphml");
  QCOMPARE(recent.lastFolder(), QString("/graphs"));
  // A folder where the user chose a file that would not open.
  recent.setLastFolder("/elsewhere/");
  QCOMPARE(recent.lastFolder(), QString("/elsewhere"));
  QCOMPARE(recent.files(), QStringList{"/graphs/a.graphml"});
}

QTEST_GUILESS_MAIN(tst_RecentFiles)
#include "tst_recentfiles.moc"
