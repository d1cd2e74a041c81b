#pragma once

#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QImage>
#include <QRect>
#include <QtGlobal>

class QSize;

namespace omx {

class AnimatedTexture;

// A frame image scaled, and turned by quarter turns, to whole pixels.
struct FrameKey {
  qint64 image; // the frame image's cache key
  int turns;
  int width;
  int height;
  bool operator==(const FrameKey& o) const {
    return image == o.image && turns == o.turns && width == o.width && height == o.height;
  }
};

struct FrameKeyHash {
  std::size_t operator()(const FrameKey& k) const;
};

// Frames already scaled, and turned by quarter turns, to the whole pixels
// they are drawn at: drawing one again is a plain blit instead of a filtered,
// transformed draw, the bulk of a redraw's cost. Keyed by the frame image's
// cache key, which no other image ever gets, so that textures loaded again
// after TextureManager::clear() never meet stale entries. Bounded: emptied
// when it outgrows its budget. One per scene, shared by its drawing threads.
class ScaledFrames {
public:
  // Larger draws are dominated by their pixels, not by the call: they are
  // drawn directly, and never fill the cache.
  static constexpr int MaxSide = 256;

  // The frame turned clockwise by key.turns quarters, then scaled to the
  // key's size. Safe from any thread: the image shares its pixels with the
  // cache's copy, so emptying the cache later leaves it intact.
  QImage get(const FrameKey& key, const QImage& frame);

private:
  static constexpr std::size_t Budget = 32u << 20;

  std::shared_mutex mutex_;
  std::unordered_map<FrameKey, QImage, FrameKeyHash> frames_;
  std::size_t bytes_ = 0;
};

// The scaled frames that one pass has used, found again without a lock: the
// shared cache is asked once per distinct frame and size in a pass, so that
// passes drawing on several threads at once do not wait on each other per
// element.
class PassFrames {
public:
  explicit PassFrames(ScaledFrames& shared) : shared_(shared) {}

  const QImage& get(const QImage& frame, int quarterTurns, const QSize& size);
  // The smallest rectangle of image that holds every pixel not wholly
  // transparent; empty when there is none. Looked for once per image.
  QRect inkRect(const QImage& image);
  // Per column of image, the first and last rows of its pixels that are not
  // wholly transparent (the first after the last in a clear column).
  // Looked for once per image.
  struct InkRows {
    int first, last;
  };
  const std::vector<InkRows>& inkColumns(const QImage& image);

private:
  ScaledFrames& shared_;
  std::unordered_map<FrameKey, QImage, FrameKeyHash> frames_;
  std::unordered_map<qint64, QRect> ink_; // by the image's cache key
  std::unordered_map<qint64, std::vector<InkRows>> inkColumns_;
};

// Texture of each path met during one pass. Elements mostly share a few
// paths, often in runs, so the last path is compared first, then the few
// others met, and the process-wide TextureManager is asked once per
// distinct path. Null for an empty path, one that does not load, or a
// texture without frames.
class TextureLookup {
public:
  const AnimatedTexture* find(const std::string& path);

private:
  static constexpr std::size_t MaxSeen = 32;
  // Held for the pass: the manager may let go of a texture meanwhile.
  std::vector<std::pair<std::string, std::shared_ptr<const AnimatedTexture>>> seen_;
  std::unordered_map<std::string, std::shared_ptr<const AnimatedTexture>> more_;
  std::size_t last_ = 0;
};

} // namespace omx
