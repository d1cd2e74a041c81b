#pragma once

#include <ormel/OglExport.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace omx {

class AnimatedTexture;

// Loads textures once and keeps them for the life of the process (or until
// clear()). Paths are files or ":/" resources. texture() may be called from
// several drawing threads at once; clear() only while nothing draws.
class ORMEL_OGL_EXPORT TextureManager {
public:
  static TextureManager& instance();

  // The texture at that path, loaded on first use; null when it cannot be
  // read as an image. A failing path is reported once (a warning naming it)
  // and not tried again until clear().
  const AnimatedTexture* texture(const std::string& path);
  // Paths that failed to load since the last clear().
  const std::set<std::string>& failedPaths() const { return failed_; }
  // Forgets every texture and failure, so files are read again.
  void clear();

private:
  TextureManager();
  ~TextureManager();

  std::map<std::string, std::unique_ptr<AnimatedTexture>> textures_;
  std::set<std::string> failed_;
  std::mutex mutex_; // guards both
};

} // namespace omx
