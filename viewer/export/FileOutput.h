#pragma once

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
