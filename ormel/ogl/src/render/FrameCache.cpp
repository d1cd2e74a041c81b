/*
 * Scales and turns frame images once and hands the results back for later draws, and finds
 * textures by path and the inked extent of images. A PassFrames looks in its own unlocked map
 * first and falls back to the ScaledFrames it shares with other threads, which does the scaling on
 * a miss. What a pass has looked up stays in its maps as long as the pass object lives, so the
 * references and pointers handed out hold that long.
 */
#include "FrameCache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <QRgb>
#include <QSize>
#include <QTransform>

#include <ormel/AnimatedTexture.h>
#include <ormel/TextureManager.h>

namespace omx {
namespace {

// Whether two paths are the same, looking at their ends first: paths of
// one folder share a long beginning and differ near the end.
bool samePath(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size())
    return false;
  // With 40 characters, bytes 24 to 39 are compared first, and the full comparison runs only if
  // they match. A shorter path is compared whole, an empty one over zero bytes.
  const std::size_t tail = std::min<std::size_t>(n, 16);
  return std::memcmp(a.data() + n - tail, b.data() + n - tail, tail) == 0 && a == b;
}

} // namespace

std::size_t FrameKeyHash::operator()(const FrameKey& k) const {
  // Turns of 0 to 3 take the low two bits, the height starts at bit 2 and the width at bit 20, so
  // heights below 2^18 keep the three apart. Keys that still collide are told apart by FrameKey's
  // equality.
  const std::uint64_t size = static_cast<std::uint64_t>(k.width) << 20 ^ static_cast<std::uint64_t>(k.height) << 2 ^
                             static_cast<std::uint64_t>(k.turns);
  return static_cast<std::size_t>((static_cast<std::uint64_t>(k.image) ^ size * 0xC2B2AE3D27D4EB4Full) *
                                  0x9E3779B97F4A7C15ull);
}

QImage ScaledFrames::get(const FrameKey& key, const QImage& frame) {
  {
    // Shared: the drawing threads of one picture look up at once.
    const std::shared_lock<std::shared_mutex> lock(mutex_);
    const auto found = frames_.find(key);
    if (found != frames_.end())
      return found->second;
  }
  // Scaled outside the lock: other threads keep finding their frames.
  QImage turned = frame;
  if (key.turns != 0) {
    // In Qt's downward y axis, the second entry sends (1, 0) to (0, 1), a clockwise quarter. The
    // mask below keeps the index within the four entries.
    static const QTransform turns[] = {QTransform(), QTransform(0, 1, -1, 0, 0, 0), QTransform(-1, 0, 0, -1, 0, 0),
                                       QTransform(0, -1, 1, 0, 0, 0)};
    turned = frame.transformed(turns[key.turns & 3]);
  }
  QImage scaled = turned.scaled(QSize(key.width, key.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const std::unique_lock<std::shared_mutex> lock(mutex_);
  // Checked before the insertion, so the total may pass the budget by the last image added; the
  // next miss then empties the map.
  if (bytes_ > Budget) {
    frames_.clear();
    bytes_ = 0;
  }
  // Two threads may miss on one key and both scale it. The first insertion stays, the second is
  // dropped and not counted, and both callers get the kept image.
  const auto inserted = frames_.emplace(key, std::move(scaled));
  if (inserted.second)
    bytes_ += static_cast<std::size_t>(inserted.first->second.sizeInBytes());
  return inserted.first->second;
}

const QImage& PassFrames::get(const QImage& frame, int quarterTurns, const QSize& size) {
  const FrameKey key{frame.cacheKey(), quarterTurns, size.width(), size.height()};
  const auto found = frames_.find(key);
  if (found != frames_.end())
    return found->second;
  // References into an unordered_map survive rehashing, so a frame returned earlier stays valid
  // while others are added.
  return frames_.emplace(key, shared_.get(key, frame)).first->second;
}

QRect PassFrames::inkRect(const QImage& image) {
  const auto found = ink_.find(image.cacheKey());
  if (found != ink_.end())
    return found->second;
  QRect ink;
  if (!image.hasAlphaChannel()) {
    ink = image.rect();
  } else {
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Starts inverted, so the first inked pixel sets all four sides. Ink in columns 2 and 5 gives
    // left 2 and right 5, a width of 4; without ink right stays -1 and the rectangle stays empty.
    int left = pixels.width(), right = -1, top = pixels.height(), bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
      for (int x = 0; x < pixels.width(); ++x)
        if (qAlpha(row[x]) != 0) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    }
    if (right >= left)
      ink = QRect(QPoint(left, top), QPoint(right, bottom));
  }
  ink_.emplace(image.cacheKey(), ink);
  return ink;
}

const std::vector<PassFrames::InkRows>& PassFrames::inkColumns(const QImage& image) {
  const auto found = inkColumns_.find(image.cacheKey());
  if (found != inkColumns_.end())
    return found->second;
  std::vector<InkRows> columns(static_cast<std::size_t>(std::max(0, image.width())), InkRows{0, image.height() - 1});
  if (image.hasAlphaChannel()) {
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (InkRows& column : columns)
      column = InkRows{pixels.height(), -1};
    for (int y = 0; y < pixels.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
      for (int x = 0; x < pixels.width(); ++x)
        if (qAlpha(row[x]) != 0) {
          InkRows& column = columns[static_cast<std::size_t>(x)];
          column.first = std::min(column.first, y);
          column.last = std::max(column.last, y);
        }
    }
  }
  return inkColumns_.emplace(image.cacheKey(), std::move(columns)).first->second;
}

const AnimatedTexture* TextureLookup::find(const std::string& path) {
  if (path.empty())
    return nullptr;
  if (last_ < seen_.size() && samePath(seen_[last_].first, path))
    return seen_[last_].second.get();
  for (std::size_t i = 0; i < seen_.size(); ++i)
    if (samePath(seen_[i].first, path)) {
      last_ = i;
      return seen_[i].second.get();
    }
  // Beyond a few dozen paths, a table: a search of the list would cost
  // more.
  const auto more = more_.find(path);
  if (more != more_.end())
    return more->second.get();
  std::shared_ptr<const AnimatedTexture> texture = TextureManager::instance().texture(path);
  if (texture && texture->frameCount() < 1)
    texture = nullptr;
  // Taken before the pointer is moved into a list. Null results are stored too, so a path that
  // fails is not asked for again.
  const AnimatedTexture* found = texture.get();
  if (seen_.size() < MaxSeen) {
    seen_.emplace_back(path, std::move(texture));
    last_ = seen_.size() - 1;
  } else {
    more_.emplace(path, std::move(texture));
  }
  return found;
}

} // namespace omx
