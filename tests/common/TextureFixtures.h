#pragma once

#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>
#include <QtEndian>

// Image files that declare a size without holding its pixels: a few bytes
// that stand for a file of gigabytes once decoded.
namespace omx::test {

inline std::uint32_t pngCrc(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
  const QByteArray body = QByteArray(type, 4) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(pngCrc(body), crc.data());
  return chunk + body + crc;
}

// A PNG whose header declares size, 1-bit grey, and that holds no pixel data.
inline bool writePngDeclaring(const QString& path, const QSize& size) {
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(size.width()), header.data());
  qToBigEndian<quint32>(static_cast<quint32>(size.height()), header.data() + 4);
  header[8] = 1; // bit depth; colour type 0 (grey), standard compression, filter, no interlace
  // A few rows of data, far fewer than declared: a reader stops at the first.
  const QByteArray rows = qCompress(QByteArray(64, '\0')).mid(4);
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows) +
                         pngChunk("IEND", {});
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

// A GIF of 35 bytes whose logical screen and only image are size, with one
// pixel of data.
inline bool writeGifDeclaring(const QString& path, const QSize& size) {
  QByteArray gif("GIF89a");
  char side[2];
  for (const int n : {size.width(), size.height()}) {
    qToLittleEndian<quint16>(static_cast<quint16>(n), side);
    gif.append(side, 2);
  }
  gif.append("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9); // two-colour palette
  gif.append(",\x00\x00\x00\x00", 5);                    // image at 0, 0
  for (const int n : {size.width(), size.height()}) {
    qToLittleEndian<quint16>(static_cast<quint16>(n), side);
    gif.append(side, 2);
  }
  gif.append("\x00\x02\x02\x44\x01\x00;", 7);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}

} // namespace omx::test
