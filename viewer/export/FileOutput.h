#pragma once

#include <functional>

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace omx::viewer {

// A file opened for writing (created or truncated), buffered, whose
// failures keep the system's reason ("No space left on device") in
// errorString(): QFile loses it when a write goes through in part, as the
// last one before a file system fills up does.
class FileOutput : public QIODevice {
public:
  explicit FileOutput(const QString& path);
  ~FileOutput() override;

  // Opens the file for writing; false, with the reason in errorString().
  bool open(OpenMode mode) override;
  bool isSequential() const override { return true; }
  // Writes what is buffered and closes the file. False, with the reason in
  // errorString(), when that or any earlier write failed.
  bool finish();
  void close() override;
  // True once a write has failed (the reason in errorString()).
  bool failed() const { return failed_; }

  // Writes the file at path whole, the way every save does: write fills the
  // part file of a TargetFile, which takes the name only once write and the
  // flush succeeded. False when a step fails: *reason holds the system's
  // reason for a step of the file's own, and stays empty when write itself
  // returned false (its caller then knows why).
  static bool writeWhole(const QString& path, const std::function<bool(QIODevice*)>& write, QString* reason);

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override;

private:
  bool writeOut(const char* data, qint64 length);

  QString path_;
  int descriptor_ = -1;
  QByteArray buffer_;
  bool failed_ = false;
};

} // namespace omx::viewer
