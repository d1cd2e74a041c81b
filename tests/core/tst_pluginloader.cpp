/*
 * Tests how plug-ins enter the `PluginLister` registry, either by static registration in the
 * linked fixture or through `PluginLibraryLoader`, which opens fixture libraries, damaged files
 * and whole folders. The registry and the set of loaded libraries belong to the process, so what
 * one test function registers is still there for the next. Most checks therefore compare
 * `availablePlugins()` before and after a call instead of expecting a fixed list. Qt Test runs the
 * slots in declaration order, and `goodLibrary()` needs to be the first to load FixtureGood, or it
 * skips itself. Failures are checked by their exact text, received through an error string or
 * captured from the standard error.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <list>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <ormel/FactoryInterface.h>
#include <ormel/Plugin.h>
#include <ormel/PluginContext.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>

#include "LinkedFixturePlugin.h"
#include "StdToString.h"
#include "TestSupport.h"

using omx::PluginLibraryLoader;
using omx::PluginLister;

namespace {

// Macros supply these paths. The tests pass them on unchanged, because error messages are expected
// to repeat the path exactly as the caller wrote it.
const std::string goodLibraryPath = ORMEL_FIXTURE_GOOD;
const std::string secondLibraryPath = ORMEL_FIXTURE_SECOND;
const std::string emptyLibraryPath = ORMEL_FIXTURE_EMPTY;
const std::string partialLibraryPath = ORMEL_FIXTURE_PARTIAL;

// The registry records a library by its real path, with links and dot segments resolved, so
// expected values go through here. Qt returns an empty string when the file does not exist, so
// call this only while the file is still there.
std::string canonical(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
}

std::string inDir(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(QString::fromUtf8(name)).toStdString();
}

// Replaces a file that is already there. Comparing the byte count catches a short write, and empty
// contents still succeed (0 == 0) and leave a file of no bytes, which the "empty file" row needs.
bool writeFile(const std::string& path, const QByteArray& contents) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Makes a separate file, which the system loader treats as a different library from the original,
// unlike a symbolic link. It fails if the destination exists, since `QFile::copy` does not
// overwrite.
bool copyFile(const std::string& from, const std::string& to) {
  return QFile::copy(QString::fromStdString(from), QString::fromStdString(to));
}

// The target need not exist, which is how `directory()` makes its dangling link. An existing file
// at the link's own path makes it fail.
bool symlinkTo(const std::string& target, const std::string& link) {
  return QFile::link(QString::fromStdString(target), QString::fromStdString(link));
}

// `RTLD_NOLOAD` returns a handle only if the library is already in the process, so asking never
// loads it. A handle that is returned adds a reference, which must be given back or the library
// could not be unloaded later.
bool isLoadedInProcess(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

// Loads the FixtureGood library unless an earlier test did, so that each test
// function can also run on its own.
bool ensureGoodLoaded(std::string* error) {
  // The registry is asked first because loading the same library twice fails with "already
  // loaded". `error` is left untouched when the plug-in is already there.
  return PluginLister::pluginExists("FixtureGood") ||
         PluginLibraryLoader::loadPluginLibrary(goodLibraryPath, error);
}

// Everything written to the stderr file descriptor while it lives.
class StderrCapture {
public:
  // Flushing first sends pending output to the real stderr instead of into the capture. The
  // original descriptor must be duplicated before `dup2` replaces it, as nothing could restore it
  // afterwards. If the temporary file cannot be opened, `saved_` stays -1 and stderr is left
  // alone.
  StderrCapture() {
    std::fflush(stderr);
    if (file_.open()) {
      saved_ = dup(STDERR_FILENO);
      dup2(file_.handle(), STDERR_FILENO);
    }
  }
  ~StderrCapture() { restore(); }

  // Ends the capture: stderr is restored before the file is read, so anything written later is not
  // included. The seek is needed because the duplicated descriptor shares its offset with the
  // file, and writing has moved that to the end.
  QString text() {
    restore();
    file_.seek(0);
    return QString::fromLocal8Bit(file_.readAll());
  }

private:
  // Runs from both `text()` and the destructor, so `saved_` is reset to -1 to make the second call
  // do nothing. The flush must come before `dup2`, or buffered text would reach the real stderr
  // instead of the file.
  void restore() {
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  QTemporaryFile file_;
  // The duplicate of the original stderr, or -1 when no redirection is active.
  int saved_ = -1;
};

// A plug-in whose name the test chooses, so that it can be empty or clash with a registered one.
// The other texts are fixed and play no part in the checks.
class NamedPlugin : public omx::Plugin {
public:
  explicit NamedPlugin(const std::string& name) : name_(name) {}
  std::string name() const override { return name_; }
  std::string category() const override { return "Fixture"; }
  std::string author() const override { return "Registry Tests"; }
  std::string date() const override { return "01/01/2001"; }
  std::string info() const override { return "A plug-in made by the test"; }
  std::string release() const override { return "0.1"; }

private:
  std::string name_;
};

// Makes a new `NamedPlugin` on each call, so a bad name comes to light only once an object has
// been made and asked for it.
class NamedPluginFactory : public omx::FactoryInterface {
public:
  explicit NamedPluginFactory(const std::string& name) : name_(name) {}
  omx::Plugin* createPluginObject(omx::PluginContext*) override { return new NamedPlugin(name_); }

private:
  std::string name_;
};

// A valid factory that yields no object, as distinct from registering a null factory.
class NoObjectFactory : public omx::FactoryInterface {
public:
  omx::Plugin* createPluginObject(omx::PluginContext*) override { return nullptr; }
};

// Adds nothing to the base class; only its address matters, to show that a context reaches the
// plug-in's constructor.
class TestContext : public omx::PluginContext {};

// The ways in which a registration can be refused, one for each row of
// `rejectedRegistrations_data()`.
enum class BadFactory { Null, NoObject, EmptyName, TakenName };

} // namespace

// Lets the enum travel through the `QVariant` storage of Qt Test's data tables. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(BadFactory)

class PluginLoaderTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();

  void linkedLibraryRegistersBeforeMain();
  void metadataWithoutConstructing();
  void getPluginObjectMakesNewObjects();
  void rejectedRegistrations_data();
  void rejectedRegistrations();

  void notALibrary_data();
  void notALibrary();
  void libraryRegisteringNothing();
  void goodLibrary();
  void libraryWithOneOfTwoKept();
  void alreadyLoaded_data();
  void alreadyLoaded();
  void copyUnderAnotherName();
  void directory();
  void unreadableDirectory_data();
  void unreadableDirectory();
  void nullErrorPointers();

private:
  // Starts at -1 so that it cannot pass for the expected count of 0 if `initTestCase()` has not
  // set it.
  int objectsMadeAtStart_ = -1;
  // Shared by the test functions, so files left by one are visible to the next. Nothing may create
  // "missing.so" or "no-such-folder" in it, because several checks rely on their absence.
  QTemporaryDir tmp_;
};

// Qt Test calls this once before the other slots. The object count has to be taken here, before
// any question to the registry, because the first question makes an object.
void PluginLoaderTest::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  objectsMadeAtStart_ = LinkedFixturePlugin::objectsMade();
  QVERIFY2(tmp_.isValid(), qPrintable(tmp_.errorString()));
}

void PluginLoaderTest::linkedLibraryRegistersBeforeMain() {
  // Registering at start-up made no object: static initialisation comes
  // before the application object that a plug-in's constructor may need.
  QCOMPARE(objectsMadeAtStart_, 0);
  // The first question to the registry reads the metadata, from one object.
  QVERIFY(PluginLister::pluginExists("FixtureLinked"));
  // The count goes from 0 to 1 here and then to 3 in `getPluginObjectMakesNewObjects()`, so this
  // check has to run before that function.
  QCOMPARE(LinkedFixturePlugin::objectsMade(), 1);
  const omx::PluginDescription* info = PluginLister::pluginInformation("FixtureLinked");
  QVERIFY(info);
  QCOMPARE(info->factory, LinkedFixturePlugin::factory());
  // An empty library path marks a plug-in that is part of the program and was not loaded from a
  // file.
  QCOMPARE(info->library, std::string());
}

void PluginLoaderTest::metadataWithoutConstructing() {
  // Taken before the description is read, so the comparison below shows that its fields come from
  // stored metadata and not from a new object.
  const int made = LinkedFixturePlugin::objectsMade();
  const omx::PluginDescription* info = PluginLister::pluginInformation("FixtureLinked");
  QVERIFY(info);
  QCOMPARE(info->name, std::string("FixtureLinked"));
  QCOMPARE(info->category, std::string("Fixture"));
  QCOMPARE(info->author, std::string("Registry Tests"));
  QCOMPARE(info->date, std::string("01/02/2003"));
  QCOMPARE(info->info, std::string("A plug-in linked to the test program"));
  QCOMPARE(info->release, std::string("2.1"));
  // The plug-in keeps the host's defaults for these.
  QCOMPARE(info->icon, std::string());
  QCOMPARE(info->ormelRelease, std::string(omx::ORMEL_RELEASE));
  QCOMPARE(info->group, std::string());
  QCOMPARE(LinkedFixturePlugin::objectsMade(), made);

  QCOMPARE(PluginLister::pluginInformation("NoSuchPlugin"), nullptr);
  QVERIFY(!PluginLister::pluginExists("NoSuchPlugin"));
}

void PluginLoaderTest::getPluginObjectMakesNewObjects() {
  const int made = LinkedFixturePlugin::objectsMade();
  // Declared before the plug-ins so that it is destroyed after them; the first one holds its
  // address.
  TestContext context;
  const std::unique_ptr<omx::Plugin> first(
      PluginLister::getPluginObject("FixtureLinked", &context));
  const std::unique_ptr<omx::Plugin> second(PluginLister::getPluginObject("FixtureLinked"));
  QVERIFY(first);
  QVERIFY(second);
  // Both objects are alive at this point, so different addresses prove that they are different
  // objects.
  QVERIFY(first != second);
  QCOMPARE(LinkedFixturePlugin::objectsMade(), made + 2);

  const auto* firstLinked = dynamic_cast<const LinkedFixturePlugin*>(first.get());
  const auto* secondLinked = dynamic_cast<const LinkedFixturePlugin*>(second.get());
  QVERIFY(firstLinked);
  QVERIFY(secondLinked);
  QCOMPARE(firstLinked->context(), &context);
  // The second call passed no context, and the plug-in sees that as a null pointer.
  QCOMPARE(secondLinked->context(), nullptr);

  const std::vector<omx::ParameterDescription>& parameters = first->getParameters();
  // `QCOMPARE` leaves the function on failure, so checking the size first keeps the indexing below
  // within range.
  QCOMPARE(parameters.size(), std::size_t(2));
  QCOMPARE(parameters[0].name, std::string("speed"));
  QCOMPARE(parameters[0].type, std::string("int"));
  QCOMPARE(parameters[0].help, std::string("Frames per second"));
  QCOMPARE(parameters[0].defaultValue, std::string("25"));
  QCOMPARE(parameters[1].name, std::string("metric"));
  QCOMPARE(parameters[1].type, std::string("string"));
  QCOMPARE(parameters[1].help, std::string());
  QCOMPARE(parameters[1].defaultValue, std::string());
  QCOMPARE(first->getDependencies().size(), std::size_t(1));
  // In declaration order FixtureGood is not loaded yet, so an object can be made while its
  // dependency is absent.
  QCOMPARE(first->getDependencies()[0].pluginName, std::string("FixtureGood"));
  QCOMPARE(first->getDependencies()[0].pluginRelease, std::string("3.4"));

  QCOMPARE(PluginLister::getPluginObject("NoSuchPlugin"), nullptr);
  QCOMPARE(PluginLister::getPluginObject(""), nullptr);
  // Still two more than at the start: asking for an unknown or an empty name constructs nothing.
  QCOMPARE(LinkedFixturePlugin::objectsMade(), made + 2);
}

void PluginLoaderTest::rejectedRegistrations_data() {
  QTest::addColumn<BadFactory>("factory");
  QTest::addColumn<QString>("message");

  // These messages are compared with raw stderr output, so they carry the registry's prefix and a
  // final newline. Messages returned through an error string by `loadPluginLibrary()` have
  // neither.
  const QString prefix = QStringLiteral("Ormel plug-in registry: ");
  QTest::newRow("null factory") << BadFactory::Null << prefix + "a null factory was registered\n";
  QTest::newRow("no object") << BadFactory::NoObject
                             << prefix + "a factory made no plug-in object\n";
  QTest::newRow("empty name") << BadFactory::EmptyName << prefix + "a plug-in has an empty name\n";
  QTest::newRow("name taken")
      << BadFactory::TakenName
      << prefix + "plug-in \"FixtureLinked\" is already registered by the program\n";
}

void PluginLoaderTest::rejectedRegistrations() {
  QFETCH(BadFactory, factory);
  QFETCH(QString, message);

  // The candidates are locals and the registry receives only a pointer, so it must be asked while
  // they are alive. The `availablePlugins()` call below does that.
  NoObjectFactory noObject;
  NamedPluginFactory emptyName("");
  NamedPluginFactory takenName("FixtureLinked");
  omx::FactoryInterface* candidate = nullptr;
  switch (factory) {
  case BadFactory::Null:
    break;
  case BadFactory::NoObject:
    candidate = &noObject;
    break;
  case BadFactory::EmptyName:
    candidate = &emptyName;
    break;
  case BadFactory::TakenName:
    candidate = &takenName;
    break;
  }

  const std::list<std::string> before = PluginLister::availablePlugins();
  std::list<std::string> after;
  {
    // If a check in this block fails and returns early, the destructor still restores stderr.
    StderrCapture capture;
    PluginLister::registerPlugin(candidate);
    // The factory is read when the registry is next asked; no library is
    // being loaded, so the reason goes to the standard error.
    after = PluginLister::availablePlugins();
    QCOMPARE(capture.text(), message);
  }
  QCOMPARE(after, before);
  // The names alone would not show a replacement in the "name taken" row. Comparing the factory
  // proves that the first registration wins.
  QCOMPARE(PluginLister::pluginInformation("FixtureLinked")->factory,
           LinkedFixturePlugin::factory());
}

void PluginLoaderTest::notALibrary_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QByteArray>("contents");
  QTest::addColumn<QString>("reason");

  // The reasons are the system loader's own words, found within the message.
  QTest::newRow("text file") << "notes.so"
                             << QByteArray("These are notes about plug-ins; they are longer than "
                                           "the header of any shared library could be.\n")
                             << "(invalid ELF header)";
  QTest::newRow("empty file") << "empty.so" << QByteArray() << "(file too short)";
  // Taken from the current folder, not looked for among the system's libraries.
  QTest::newRow("bare file name") << "bare-notes.so"
                                  << QByteArray("A plain name, with no folder in front of it, and "
                                                "too long to be mistaken for a short file.\n")
                                  << "(invalid ELF header)";
  // The empty contents are never written: `notALibrary()` recognises this row by its tag and
  // creates no file.
  QTest::newRow("missing file") << "missing.so" << QByteArray() << "(No such file or directory)";
}

void PluginLoaderTest::notALibrary() {
  QFETCH(QString, fileName);
  QFETCH(QByteArray, contents);
  QFETCH(QString, reason);

  const std::string file = tmp_.filePath(fileName).toStdString();
  if (QTest::currentDataTag() != QLatin1String("missing file"))
    QVERIFY(writeFile(file, contents));
  // In this row the loader gets just "bare-notes.so", and the message has to begin with that short
  // form, not with the full path.
  const bool bare = QTest::currentDataTag() == QLatin1String("bare file name");
  const std::string path = bare ? fileName.toStdString() : file;

  const std::list<std::string> before = PluginLister::availablePlugins();
  std::string error;
  const QString previousFolder = QDir::currentPath();
  // The current folder belongs to the whole process, so only the bare row changes it. It is set
  // back straight after the load, before any check that could return early.
  QVERIFY(!bare || QDir::setCurrent(tmp_.path()));
  const bool loaded = PluginLibraryLoader::loadPluginLibrary(path, &error);
  QVERIFY(QDir::setCurrent(previousFolder));
  QVERIFY(!loaded);
  const QString message = QString::fromStdString(error);
  const QString start = QString::fromStdString(path) + ": not a loadable library (";
  QVERIFY2(message.startsWith(start) && message.endsWith(")"), qPrintable(message));
  // `reason` includes its own brackets, so the system's words must fill them with nothing added.
  // For notes.so the message ends in ": not a loadable library (invalid ELF header)".
  QVERIFY2(message.contains(reason), qPrintable(message));
  QCOMPARE(PluginLister::availablePlugins(), before);
}

void PluginLoaderTest::libraryRegisteringNothing() {
  const std::list<std::string> before = PluginLister::availablePlugins();
  std::string error;
  // The file is a real library that opens without trouble; the load fails because no plug-in was
  // registered while it opened.
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(emptyLibraryPath, &error));
  QCOMPARE(error, emptyLibraryPath + ": registers no plug-in");
  QCOMPARE(PluginLister::availablePlugins(), before);
  QVERIFY2(!isLoadedInProcess(emptyLibraryPath),
           "a library that registers nothing is closed again");

  // Closed, so a second attempt loads it anew and says the same.
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(emptyLibraryPath, &error));
  // An exact match on the second attempt also shows that `loadPluginLibrary()` replaces the text
  // in `error`. Had it appended, the message would appear twice.
  QCOMPARE(error, emptyLibraryPath + ": registers no plug-in");
}

void PluginLoaderTest::goodLibrary() {
  if (PluginLister::pluginExists("FixtureGood"))
    QSKIP("The good fixture library was loaded before this test");

  const std::list<std::string> before = PluginLister::availablePlugins();
  // Old text is put in on purpose, to show that a fully successful load clears it.
  std::string error = "left from before";
  QVERIFY2(PluginLibraryLoader::loadPluginLibrary(goodLibraryPath, &error), error.c_str());
  QCOMPARE(error, std::string());

  // Removing the names known before leaves just the new ones, so the check holds whatever other
  // tests have registered.
  std::list<std::string> added = PluginLister::availablePlugins();
  for (const std::string& name : before)
    added.remove(name);
  QCOMPARE(added, std::list<std::string>{"FixtureGood"});

  const omx::PluginDescription* info = PluginLister::pluginInformation("FixtureGood");
  QVERIFY(info);
  QCOMPARE(info->library, canonical(goodLibraryPath));
  QCOMPARE(info->icon, std::string(":/fixture/icon.png"));
  QCOMPARE(info->group, std::string("Fixtures"));
  QCOMPARE(info->release, std::string("3.4"));

  const std::unique_ptr<omx::Plugin> object(PluginLister::getPluginObject("FixtureGood"));
  QVERIFY(object);
  QCOMPARE(object->name(), std::string("FixtureGood"));
  // The plug-in's code and its factory live in the library, so unloading it would leave the
  // registry with dangling pointers.
  QVERIFY2(isLoadedInProcess(goodLibraryPath), "a library that registered a plug-in stays loaded");
}

void PluginLoaderTest::libraryWithOneOfTwoKept() {
  std::string error;
  StderrCapture capture;
  // The load succeeds although `error` is not empty afterwards. Callers have to go by the return
  // value, as an error text can accompany a library that was kept.
  QVERIFY2(PluginLibraryLoader::loadPluginLibrary(partialLibraryPath, &error), error.c_str());
  QCOMPARE(capture.text(), QString());
  // Loaded, and the plug-in that was turned away is still reported.
  QCOMPARE(error, partialLibraryPath +
                      ": plug-in \"FixtureLinked\" is already registered by the program");
  QCOMPARE(PluginLister::pluginInformation("FixturePartial")->library,
           canonical(partialLibraryPath));
  QCOMPARE(PluginLister::pluginInformation("FixtureLinked")->factory,
           LinkedFixturePlugin::factory());
  QVERIFY(isLoadedInProcess(partialLibraryPath));
}

void PluginLoaderTest::alreadyLoaded_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("same path") << "same";
  QTest::newRow("symbolic link") << "link";
  QTest::newRow("path with dots") << "dots";
}

void PluginLoaderTest::alreadyLoaded() {
  QFETCH(QString, how);
  std::string loadError;
  QVERIFY2(ensureGoodLoaded(&loadError), loadError.c_str());

  std::string path = goodLibraryPath;
  if (how == "link") {
    path = inDir(tmp_, "good-link.so");
    // A repeated run may find the link from an earlier one, and creating it again would fail, so
    // an existing link is accepted.
    QVERIFY(QFileInfo::exists(QString::fromStdString(path)) || symlinkTo(goodLibraryPath, path));
  } else if (how == "dots") {
    const QFileInfo file(QString::fromStdString(goodLibraryPath));
    // Joined by hand so that the dot segment survives: "/x/good.so" becomes "/x/./good.so", a
    // different string for the same file.
    path = (file.absolutePath() + "/./" + file.fileName()).toStdString();
  }

  const std::list<std::string> before = PluginLister::availablePlugins();
  std::string error;
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(path, &error));
  // The message repeats the path as given, even though the library was recognised under another
  // spelling.
  QCOMPARE(error, path + ": already loaded");
  QCOMPARE(PluginLister::availablePlugins(), before);
}

void PluginLoaderTest::copyUnderAnotherName() {
  std::string loadError;
  QVERIFY2(ensureGoodLoaded(&loadError), loadError.c_str());
  const std::string copy = inDir(tmp_, "libcopy-of-good.so");
  QVERIFY(copyFile(goodLibraryPath, copy));

  const std::list<std::string> before = PluginLister::availablePlugins();
  std::string error;
  StderrCapture capture;
  // The copy is a different file, so it is not "already loaded". It fails later, when its plug-in
  // turns out to use a name that is taken.
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(copy, &error));
  // While a library loads, the registry hands its reasons to the loader only.
  QCOMPARE(capture.text(), QString());
  // With nothing kept, the refusal stands in brackets after "registers no plug-in". When another
  // plug-in is kept, as in `libraryWithOneOfTwoKept()`, the refusal follows the path directly.
  QCOMPARE(error, copy + ": registers no plug-in (plug-in \"FixtureGood\" is already "
                             "registered by " + canonical(goodLibraryPath) + ")");
  QCOMPARE(PluginLister::availablePlugins(), before);
  QCOMPARE(PluginLister::pluginInformation("FixtureGood")->library, canonical(goodLibraryPath));
}

void PluginLoaderTest::directory() {
  std::string loadError;
  QVERIFY2(ensureGoodLoaded(&loadError), loadError.c_str());
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // The leading letters fix the order in which files are handled and so the order of the messages.
  // The link in particular must come after c_second.so, or it would be the one loaded and the real
  // file would be reported as a repeat.
  QVERIFY(writeFile(inDir(dir, "a_notes.txt"), "Not a library at all, only some words.\n"));
  QVERIFY(copyFile(emptyLibraryPath, inDir(dir, "b_empty.so")));
  QVERIFY(copyFile(secondLibraryPath, inDir(dir, "c_second.so")));
  QVERIFY(copyFile(goodLibraryPath, inDir(dir, "d_duplicate.so")));
  QVERIFY(symlinkTo(inDir(dir, "c_second.so"), inDir(dir, "e_link.so")));
  // Passed over: a dangling link, a hidden file and a folder with its contents.
  QVERIFY(symlinkTo(inDir(dir, "nowhere.so"), inDir(dir, "f_dangling.so")));
  QVERIFY(writeFile(inDir(dir, ".hidden.so"), "Hidden, and not a library either.\n"));
  QVERIFY(QDir(dir.path()).mkdir("g_folder"));
  QVERIFY(writeFile(inDir(dir, "g_folder/inner.so"), "Inside a folder.\n"));

  // Through a link to the folder: messages name the files as the caller
  // reaches them, the registry the library's real file.
  const QString folder = tmp_.filePath("link-to-folder");
  QVERIFY(QFile::link(dir.path(), folder));

  // Taken before the load, then extended by the one name that should be new. FixtureGood, which
  // c_second.so also offers, is already in the list.
  std::list<std::string> expectedNames = PluginLister::availablePlugins();
  expectedNames.push_back("FixtureSecond");
  expectedNames.sort();

  // `loadPlugins()` adds to the caller's text and ends each message with a newline, unlike
  // `loadPluginLibrary()`, so this line has to survive.
  std::string errors = "earlier message\n";
  const unsigned loaded = PluginLibraryLoader::loadPlugins(folder.toStdString(), &errors);
  // Only c_second.so counts. The number is of libraries that kept at least one plug-in, not of
  // files tried.
  QCOMPARE(loaded, 1u);

  // Seven parts: the earlier message, five for the files a to e, and an empty one after the last
  // newline. An eighth would mean that one of the passed-over entries was reported.
  const QStringList lines = QString::fromStdString(errors).split('\n');
  // The earlier message, one for each file with a problem, and the final newline.
  QCOMPARE(lines.size(), 7);
  QCOMPARE(lines[0], QStringLiteral("earlier message"));
  const QString prefix = folder + "/";
  QVERIFY2(lines[1].startsWith(prefix + "a_notes.txt: not a loadable library ("),
           qPrintable(lines[1]));
  const QString goodOwner = QString::fromStdString(canonical(goodLibraryPath));
  QCOMPARE(lines[2], prefix + "b_empty.so: registers no plug-in");
  // Loaded and counted, with its second plug-in turned away.
  QCOMPARE(lines[3], prefix + "c_second.so: plug-in \"FixtureGood\" is already registered by " +
                         goodOwner);
  QCOMPARE(lines[4], prefix + "d_duplicate.so: registers no plug-in (plug-in \"FixtureGood\" "
                              "is already registered by " + goodOwner + ")");
  QCOMPARE(lines[5], prefix + "e_link.so: already loaded");
  QCOMPARE(lines[6], QString());

  // In ascending order, not in the order of registration.
  QCOMPARE(PluginLister::availablePlugins(), expectedNames);
  // The file vanishes with `dir` at the end of the function, so its canonical path has to be
  // worked out here.
  QCOMPARE(PluginLister::pluginInformation("FixtureSecond")->library,
           canonical(inDir(dir, "c_second.so")));
}

void PluginLoaderTest::unreadableDirectory_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("missing") << "no-such-folder";
  QTest::newRow("a file") << "plain-file";
}

void PluginLoaderTest::unreadableDirectory() {
  QFETCH(QString, name);
  const std::string path = tmp_.filePath(name).toStdString();
  // Only this row creates something; the other relies on the path not existing. Both must give the
  // same message, so callers cannot tell a missing folder from a file by the text.
  if (name == "plain-file")
    QVERIFY(writeFile(path, "a file, not a folder\n"));

  std::string errors;
  QCOMPARE(PluginLibraryLoader::loadPlugins(path, &errors), 0u);
  QCOMPARE(errors, path + ": not a readable directory\n");
}

// Repeats failures covered above with no place to put the message: the return values must be the
// same and the null pointer must not be written through.
void PluginLoaderTest::nullErrorPointers() {
  const std::string text = inDir(tmp_, "null-pointer-notes.so");
  QVERIFY(writeFile(text, "Not a library.\n"));
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(text, nullptr));
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(emptyLibraryPath, nullptr));
  QVERIFY(!PluginLibraryLoader::loadPluginLibrary(inDir(tmp_, "missing.so"), nullptr));
  QCOMPARE(PluginLibraryLoader::loadPlugins(inDir(tmp_, "no-such-folder"), nullptr), 0u);
  // The folder holds at least the text file written above, so there is a message to drop. Whatever
  // earlier tests left here is unloadable, already loaded or a copy whose plug-in name is taken,
  // so the count stays 0.
  QCOMPARE(PluginLibraryLoader::loadPlugins(tmp_.path().toStdString(), nullptr), 0u);
}

// Supplies a `main()` with a core application only, so the tests need no display. The include
// below brings in the meta-object code that `Q_OBJECT` requires for a class defined in a source
// file.
QTEST_GUILESS_MAIN(PluginLoaderTest)
#include "tst_pluginloader.moc"
