#include "GraphMLSource.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>
#include <QRegularExpression>

namespace omx::viewer {
namespace {

constexpr qint64 ChunkBytes = 64 * 1024;

QString mebibytes(qint64 bytes) {
  return QString("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', bytes % (1024 * 1024) ? 2 : 0);
}

// Whether bytes open a gzip member (its magic number) or a zlib stream (a
// deflate method byte and a header check that is a multiple of 31, without
// a preset dictionary). Neither can start an XML document: '<', white space,
// a byte order mark or UTF-16 come first there.
bool startsAStream(const QByteArray& bytes) {
  if (bytes.size() < 2)
    return false;
  const auto first = static_cast<unsigned char>(bytes[0]);
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (first == 0x1f && second == 0x8b)
    return true;
  return (first & 0x0f) == Z_DEFLATED && (first >> 4) <= 7 && (first * 256 + second) % 31 == 0 &&
         (second & 0x20) == 0;
}

} // namespace

GraphMLSource::GraphMLSource(QIODevice* device, qint64 inflateFloor, int inflateRatio)
    : device_(device), inflateFloor_(inflateFloor), inflateRatio_(inflateRatio) {}

GraphMLSource::~GraphMLSource() {
  if (zlibReady_)
    inflateEnd(&zlib_);
}

void GraphMLSource::fail(int line, const QString& message) {
  if (error_.isEmpty()) {
    error_ = message;
    errorLine_ = line;
  }
  atEnd_ = true;
}

QByteArray GraphMLSource::readRaw() {
  const QByteArray chunk = device_->read(ChunkBytes);
  if (chunk.isEmpty() && !device_->isSequential() && !device_->atEnd())
    fail(0, QString("cannot read the file (%1)").arg(device_->errorString()));
  return chunk;
}

QByteArray GraphMLSource::next() {
  if (atEnd_)
    return QByteArray();
  QByteArray chunk;
  if (!started_) {
    started_ = true;
    first_ = readRaw();
    compressed_ = startsAStream(first_);
    if (compressed_) {
      // 32 + MAX_WBITS: a gzip or a zlib wrapper, told apart by zlib itself.
      if (inflateInit2(&zlib_, 32 + MAX_WBITS) != Z_OK) {
        fail(0, "cannot start the decompression (zlib)");
        return QByteArray();
      }
      zlibReady_ = true;
      const qint64 size = device_->isSequential() ? 0 : device_->size();
      inflateLimit_ = std::max(inflateFloor_, size * inflateRatio_);
      pending_ = first_;
    } else {
      chunk = first_;
    }
    first_.clear();
  }
  if (compressed_) {
    chunk = inflateMore();
  } else if (chunk.isEmpty()) {
    chunk = readRaw();
  }
  if (chunk.isEmpty()) {
    atEnd_ = true;
    return chunk;
  }
  if (!check(chunk))
    return QByteArray();
  position_ += chunk.size();
  return chunk;
}

QByteArray GraphMLSource::inflateMore() {
  // One chunk is held back until the one after it is inflated, so that the
  // last one goes out only once zlib has checked the stream's end: the XML
  // parser stops at the closing tag and would never ask for what follows,
  // where a missing or wrong trailer shows.
  if (!inflateStarted_) {
    inflateStarted_ = true;
    ahead_ = inflateChunk();
  }
  QByteArray chunk = std::move(ahead_);
  ahead_ = QByteArray();
  if (chunk.isEmpty())
    return chunk;
  ahead_ = inflateChunk();
  if (!error_.isEmpty())
    return QByteArray();
  return chunk;
}

QByteArray GraphMLSource::inflateChunk() {
  QByteArray out(ChunkBytes, Qt::Uninitialized);
  while (true) {
    if (pending_.isEmpty()) {
      pending_ = readRaw();
      if (pending_.isEmpty()) {
        if (!error_.isEmpty())
          return QByteArray();
        if (!streamEnded_) {
          // In the last block (data_type's bit 64) and outside any code
          // (inflateMark's upper half -1, its lower 0): past the compressed
          // data, where only the trailer that checks the content was left.
          const long mark = inflateMark(&zlib_);
          if ((zlib_.data_type & 64) != 0 && mark == -65536L)
            fail(0, "the compressed file is truncated: it ends before the check of its content (the "
                    "trailer after the compressed data), so what it holds may be incomplete");
          else
            fail(0, "the compressed file ends before its content does (is it truncated?)");
        }
        return QByteArray();
      }
    }
    if (streamEnded_) {
      // Several compressed streams one after the other make one document;
      // anything else after the end is not part of it.
      if (pending_.size() < 2)
        pending_ += readRaw();
      // Zero bytes after the end pad the file to a block (tape archives,
      // some writers); gzip reads past them too.
      if (std::all_of(pending_.cbegin(), pending_.cend(), [](char c) { return c == '\0'; })) {
        pending_.clear();
        continue;
      }
      if (!startsAStream(pending_)) {
        fail(0, QString("the compressed file goes on for %1 bytes after the end of its compressed data, "
                        "with bytes that are not compressed data (is it damaged, or two files joined?)")
                    .arg(pending_.size() + (device_->isSequential() ? 0 : device_->bytesAvailable())));
        return QByteArray();
      }
      inflateReset(&zlib_);
      streamEnded_ = false;
    }
    zlib_.next_in = reinterpret_cast<Bytef*>(pending_.data());
    zlib_.avail_in = static_cast<uInt>(pending_.size());
    zlib_.next_out = reinterpret_cast<Bytef*>(out.data());
    zlib_.avail_out = static_cast<uInt>(out.size());
    const int result = ::inflate(&zlib_, Z_NO_FLUSH);
    const qint64 produced = out.size() - static_cast<qint64>(zlib_.avail_out);
    pending_.remove(0, pending_.size() - static_cast<int>(zlib_.avail_in));
    if (result == Z_STREAM_END) {
      streamEnded_ = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      fail(0, QString("the compressed data is damaged (zlib: %1)")
                  .arg(zlib_.msg ? QString(zlib_.msg) : QString("error %1").arg(result)));
      return QByteArray();
    }
    if (inflated_ + produced > inflateLimit_) {
      fail(0, QString("the compressed file inflates to more than %1, the limit for a file of its size "
                      "(the larger of %2 and %3 times the compressed size); no GraphML file compresses "
                      "that well, so reading stopped")
                  .arg(mebibytes(inflateLimit_), mebibytes(inflateFloor_))
                  .arg(inflateRatio_));
      return QByteArray();
    }
    inflated_ += produced;
    if (produced > 0) {
      out.truncate(static_cast<int>(produced));
      return out;
    }
  }
}

bool GraphMLSource::check(const QByteArray& chunk) {
  if (position_ == 0) {
    const auto* head = reinterpret_cast<const unsigned char*>(chunk.constData());
    const bool wide = chunk.size() >= 2 && ((head[0] == 0xFE && head[1] == 0xFF) ||
                                           (head[0] == 0xFF && head[1] == 0xFE));
    static const QRegularExpression declaration(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])");
    const QRegularExpressionMatch declared = declaration.match(QString::fromLatin1(chunk.left(256)));
    const QString encoding = declared.hasMatch() ? declared.captured(1).toLower() : QString("utf-8");
    if (wide || encoding.startsWith("utf-16") || encoding.startsWith("utf-32") ||
        encoding.startsWith("ucs")) {
      checkNul_ = false;
      checkUtf8_ = false;
    } else if (encoding != "utf-8" && encoding != "utf8") {
      checkUtf8_ = false;
    }
  }
  if (!checkNul_ && !checkUtf8_)
    return true;
  const char* bytes = chunk.constData();
  const int size = chunk.size();
  // Lines are counted only up to a fault, and for the whole chunk after it
  // passed: a plain scan of a large file stays a memchr and a word test.
  const auto lineAt = [&](int end) {
    int line = line_;
    for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '\n', bytes + end - p)));
         ++p)
      ++line;
    return line;
  };
  if (checkNul_) {
    if (const void* nul = std::memchr(bytes, 0, size)) {
      fail(lineAt(static_cast<int>(static_cast<const char*>(nul) - bytes)),
           "a NUL byte: XML text may not hold one (is this a binary file, or UTF-16 without a byte "
           "order mark?)");
      return false;
    }
  }
  if (checkUtf8_) {
    int i = 0;
    while (i < size) {
      if (needed_ == 0 && i + 8 <= size) {
        quint64 word;
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080ull) == 0) {
          i += 8;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (needed_ > 0) {
        if (c < low_ || c > high_) {
          fail(lineAt(i), QString("invalid UTF-8 (byte 0x%1 where a continuation byte belongs); save "
                                  "the file as UTF-8, or declare its encoding in <?xml ... "
                                  "encoding=\"...\"?>")
                              .arg(c, 2, 16, QChar('0')));
          return false;
        }
        --needed_;
        low_ = 0x80;
        high_ = 0xBF;
      } else if (c >= 0x80) {
        if (c >= 0xC2 && c <= 0xDF) {
          needed_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
          needed_ = 2;
          low_ = c == 0xE0 ? 0xA0 : 0x80;
          high_ = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
          needed_ = 3;
          low_ = c == 0xF0 ? 0x90 : 0x80;
          high_ = c == 0xF4 ? 0x8F : 0xBF;
        } else {
          fail(lineAt(i), QString("invalid UTF-8 (byte 0x%1 cannot start a character); save the file "
                                  "as UTF-8, or declare its encoding in <?xml ... encoding=\"...\"?>")
                              .arg(c, 2, 16, QChar('0')));
          return false;
        }
      }
      ++i;
    }
  }
  line_ = lineAt(size);
  return true;
}

} // namespace omx::viewer
