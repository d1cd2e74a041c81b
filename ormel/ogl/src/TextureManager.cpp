#include <ormel/TextureManager.h>

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <ormel/AnimatedTexture.h>

namespace omx {

TextureManager::TextureManager() = default;

TextureManager::~TextureManager() = default;

TextureManager& TextureManager::instance() {
  static TextureManager manager;
  return manager;
}

const AnimatedTexture* TextureManager::texture(const std::string& path) {
  // The empty path is how an element says it has no texture, not a file.
  if (path.empty())
    return nullptr;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = textures_.find(path);
  if (found != textures_.end())
    return found->second.get();
  if (failed_.count(path) != 0)
    return nullptr;
  const QImage sheet(QString::fromStdString(path));
  if (sheet.isNull()) {
    qWarning("Cannot read texture \"%s\"", path.c_str());
    failed_.insert(path);
    return nullptr;
  }
  auto texture = std::make_unique<AnimatedTexture>(sheet);
  const AnimatedTexture* result = texture.get();
  textures_.emplace(path, std::move(texture));
  return result;
}

void TextureManager::clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  textures_.clear();
  failed_.clear();
}

} // namespace omx
