#pragma once

#include <ormel/OglExport.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace omx {

class AnimatedTexture;

// Loads textures (through TextureFile, within its limits) and keeps those
// used lately, within a budget of decoded bytes. Paths are files or ":/"
// resources. Every function may be called from several threads at once.
//
// The budget bounds the textures alive: those the cache keeps and those that
// callers still hold. Before loading a texture, the cache lets go of the
// least recently used textures that no caller holds until the new one fits;
// when the textures held at that moment leave no room for it, it is not
// loaded this time (texture() returns null, so the element is drawn in its
// plain colour, and a warning says so once) and is tried again at the next
// call. When no other texture is alive, one is loaded even if it is larger
// than the budget.
class ORMEL_OGL_EXPORT TextureManager {
public:
  // Four single-frame textures of the largest size TextureFile allows, or
  // thousands of ordinary sprite sheets.
  static constexpr std::size_t DefaultBudget = std::size_t(256) << 20;

  static TextureManager& instance();

  // The texture at that path, loaded on first use; null when it cannot be
  // read, with a warning naming it and why, once: a failing path is not
  // tried again until clear(). Also null, for now, when the budget has no
  // room for it (see above). The texture stays valid while the pointer is
  // held, even after the cache has let go of it.
  std::shared_ptr<const AnimatedTexture> texture(const std::string& path);
  // Paths that failed to load since the last clear().
  std::set<std::string> failedPaths() const;
  // Forgets every texture and failure, so files are read again. Textures
  // that callers hold stay valid, and count, until they let go.
  void clear();

  // The budget in bytes (DefaultBudget at start); lowering it lets go of
  // the least recently used textures that no caller holds.
  void setBudget(std::size_t bytes);
  std::size_t budget() const;
  // The decoded bytes of the textures alive: kept or held.
  std::size_t bytesAlive() const;
  // How many textures the cache keeps.
  std::size_t cachedCount() const;

private:
  struct Entry;

  TextureManager();
  ~TextureManager();

  // Lets go of unheld textures, least recently used first, until `more`
  // bytes fit the budget beside those alive; whether they do.
  bool makeRoom(std::size_t more);

  std::unordered_map<std::string, std::unique_ptr<Entry>> textures_;
  std::list<std::string> recent_; // most recently used first
  std::set<std::string> failed_;
  std::set<std::string> deferred_; // warned for want of room, once each
  std::size_t budget_ = DefaultBudget;
  // Decremented by the last holder of a texture, maybe after the manager.
  std::shared_ptr<std::atomic<std::size_t>> alive_;
  mutable std::mutex mutex_; // guards all but alive_
};

} // namespace omx
