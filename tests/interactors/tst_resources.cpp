// The plug-in's embedded icons, seen from a program that loads the library the
// way the host does: with dlopen, not by linking it.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>

#include <dlfcn.h>
#include <elf.h>

#include "TestSupport.h"

namespace {

const char* const icons[] = {":/i_nodesandedgesanimator.png", ":/i_play.png", ":/i_pause.png"};

// The symbol of a global C++ function without parameters.
QByteArray globalFunctionSymbol(const QByteArray& name) {
  return "_Z" + QByteArray::number(name.size()) + name + "v";
}

const Elf64_Shdr* section(const QByteArray& file, const char* name) {
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.constData());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.constData() + header->e_shoff);
  const char* names = file.constData() + sections[header->e_shstrndx].sh_offset;
  for (int i = 0; i < header->e_shnum; ++i)
    if (std::strcmp(names + sections[i].sh_name, name) == 0)
      return &sections[i];
  return nullptr;
}

// The names of the functions that the library's .init_array calls, in the
// order the dynamic loader calls them.
QStringList staticInitialisers(const QByteArray& file) {
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.constData());
  if (file.size() < int(sizeof(Elf64_Ehdr)) || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64)
    return {QStringLiteral("<not a 64-bit ELF file>")};
  const Elf64_Shdr* initArray = section(file, ".init_array");
  const Elf64_Shdr* symbolTable = section(file, ".symtab");
  if (initArray == nullptr || symbolTable == nullptr)
    return {QStringLiteral("<no .init_array or no .symtab>")};
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.constData() + header->e_shoff);
  const char* symbolNames = file.constData() + sections[symbolTable->sh_link].sh_offset;
  const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.constData() + symbolTable->sh_offset);
  const std::size_t symbolCount = symbolTable->sh_size / sizeof(Elf64_Sym);

  QStringList result;
  const auto* entries = reinterpret_cast<const Elf64_Addr*>(file.constData() + initArray->sh_offset);
  for (std::size_t i = 0; i < initArray->sh_size / sizeof(Elf64_Addr); ++i) {
    QString name = QStringLiteral("<unnamed 0x%1>").arg(entries[i], 0, 16);
    for (std::size_t s = 0; s < symbolCount; ++s)
      if (ELF64_ST_TYPE(symbols[s].st_info) == STT_FUNC && symbols[s].st_value == entries[i]) {
        name = QString::fromLatin1(symbolNames + symbols[s].st_name);
        break;
      }
    result << name;
  }
  return result;
}

} // namespace

class TestResources : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();

  void iconsOpenAndDecode_data();
  void iconsOpenAndDecode();
  void registrationFunctionsAreGlobal();
  void resourceRegistrationRunsFirst();
  // Last: it unloads the library.
  void unloadingTakesTheIconsAway();

private:
  void* library = nullptr;
};

void TestResources::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  for (const char* icon : icons)
    QVERIFY2(!QFile::exists(QString::fromLatin1(icon)), icon);
  library = dlopen(ANIMATOR_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  QVERIFY2(library != nullptr, dlerror());
}

void TestResources::cleanupTestCase() {
#ifndef ORMEL_SANITIZE
  // Under the sanitizers the library stays loaded, so that a leak found at
  // exit still has a readable stack.
  if (library != nullptr)
    dlclose(library);
#endif
}

void TestResources::iconsOpenAndDecode_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QSize>("size");
  QTest::newRow("interactor icon") << icons[0] << qint64(483) << QSize(20, 20);
  QTest::newRow("play") << icons[1] << qint64(1980) << QSize(32, 32);
  QTest::newRow("pause") << icons[2] << qint64(1154) << QSize(32, 32);
}

void TestResources::iconsOpenAndDecode() {
  QFETCH(QString, path);
  QFETCH(qint64, bytes);
  QFETCH(QSize, size);

  QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
  QFile file(path);
  QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
  const QByteArray data = file.readAll();
  QCOMPARE(qint64(data.size()), bytes);

  // Signature, then IHDR: width, height, bit depth 8, colour type 6 (RGBA),
  // compression 0, filter 0, interlace 0.
  QVERIFY(data.startsWith("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"));
  const QByteArray ihdr = data.mid(16, 13);
  QCOMPARE(qFromBigEndian<quint32>(ihdr.constData()), quint32(size.width()));
  QCOMPARE(qFromBigEndian<quint32>(ihdr.constData() + 4), quint32(size.height()));
  QCOMPARE(ihdr.mid(8), QByteArray("\x08\x06\0\0\0", 5));

  QImageReader reader(path);
  const QImage image = reader.read();
  QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
  QCOMPARE(image.size(), size);
  QVERIFY(image.hasAlphaChannel());
}

void TestResources::registrationFunctionsAreGlobal() {
  using ResourceFunction = int (*)();
  const QByteArray initName = globalFunctionSymbol("qInitResources_NodesAndEdgesAnimatorInteractorResource");
  const QByteArray cleanupName = globalFunctionSymbol("qCleanupResources_NodesAndEdgesAnimatorInteractorResource");
  auto init = reinterpret_cast<ResourceFunction>(dlsym(library, initName.constData()));
  auto cleanup = reinterpret_cast<ResourceFunction>(dlsym(library, cleanupName.constData()));
  QVERIFY2(init != nullptr, initName.constData());
  QVERIFY2(cleanup != nullptr, cleanupName.constData());

  QCOMPARE(cleanup(), 1);
  for (const char* icon : icons)
    QVERIFY2(!QFile::exists(QString::fromLatin1(icon)), icon);
  QCOMPARE(init(), 1);
  for (const char* icon : icons)
    QVERIFY2(QFile::exists(QString::fromLatin1(icon)), icon);
}

void TestResources::resourceRegistrationRunsFirst() {
  QFile file(QStringLiteral(ANIMATOR_PLUGIN_FILE));
  QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
  const QStringList initialisers = staticInitialisers(file.readAll());

  // frame_dummy comes from the C runtime's start files and runs before any
  // static of the library's own objects.
  QStringList own = initialisers;
  own.removeAll(QStringLiteral("frame_dummy"));
  // In a sanitizer build, the instrumentation's own constructors (priority
  // 99, they register the library's globals) come first of all.
  own.erase(std::remove_if(own.begin(), own.end(),
                           [](const QString& name) { return name.startsWith(QLatin1String("_sub_I_00099_")); }),
            own.end());
  QVERIFY2(!own.isEmpty() &&
               own.first().startsWith(QLatin1String("_GLOBAL__sub_I_qrc_NodesAndEdgesAnimatorInteractorResource")),
           qPrintable(initialisers.join(QLatin1String(", "))));
  // The factory's static instance registers the plug-in from its own object's
  // initialiser, which runs after the icons are registered.
  int factory = -1;
  for (int i = 0; i < own.size(); ++i)
    if (own[i].startsWith(QLatin1String("_GLOBAL__sub_I_NodesAndEdgesAnimatorInteractor.cpp")))
      factory = i;
  QVERIFY2(factory > 0, qPrintable(initialisers.join(QLatin1String(", "))));
}

void TestResources::unloadingTakesTheIconsAway() {
#ifdef ORMEL_SANITIZE
  QSKIP("The sanitizer build keeps the library loaded");
#endif
  QCOMPARE(dlclose(library), 0);
  library = nullptr;
  QVERIFY2(dlopen(ANIMATOR_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD) == nullptr,
           "dlclose left the library loaded");
  for (const char* icon : icons)
    QVERIFY2(!QFile::exists(QString::fromLatin1(icon)), icon);
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
