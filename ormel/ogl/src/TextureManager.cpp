/*
 * Hands out textures by path from a cache held to a byte budget. A request tries the cache, then
 * the paths known to fail, and only then inspects the file, makes room for its estimated size and
 * decodes it. Live bytes are subtracted by each texture's deleter, so textures that outlive their
 * cache entry still count. The mutex guards everything but that count, which is atomic because a
 * last holder may let go outside the lock.
 */
#include <ormel/TextureManager.h>

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <ormel/AnimatedTexture.h>
#include <ormel/TextureFile.h>

namespace omx {
namespace {

QString amount(std::size_t bytes) {
  if (bytes < (std::size_t(1) << 20))
    return QString("%1 bytes").arg(bytes);
  return QString("%1 MiB").arg(static_cast<double>(bytes) / (1 << 20), 0, 'f', 1);
}

} // namespace

// recent points at the path's own node in recent_, so the entry and its list node must be removed
// together.
struct TextureManager::Entry {
  std::shared_ptr<const AnimatedTexture> texture;
  std::list<std::string>::iterator recent;
};

// The count sits behind a shared_ptr that every deleter copies, so a texture may outlive the
// manager.
TextureManager::TextureManager() : alive_(std::make_shared<std::atomic<std::size_t>>(0)) {}

TextureManager::~TextureManager() = default;

TextureManager& TextureManager::instance() {
  static TextureManager manager;
  return manager;
}

std::shared_ptr<const AnimatedTexture> TextureManager::texture(const std::string& path) {
  // The empty path is how an element says it has no texture, not a file.
  if (path.empty())
    return nullptr;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = textures_.find(path);
  if (found != textures_.end()) {
    // splice moves the node without invalidating the stored iterator.
    recent_.splice(recent_.begin(), recent_, found->second->recent);
    return found->second->texture;
  }
  if (failed_.count(path) != 0)
    return nullptr;

  // The declared size tells what the texture will take before it is decoded.
  TextureFile file(QString::fromStdString(path));
  QImage sheet;
  if (file.inspect()) {
    const std::size_t estimate = AnimatedTexture::bytesFor(file.size());
    if (!makeRoom(estimate)) {
      // A deferred path is not a failed one: each later request tries again, but the warning
      // appears once until the texture loads or clear() runs.
      if (deferred_.insert(path).second)
        qWarning("texture '%s' is not drawn for now: the textures being drawn take %s, and with its %s they "
                 "would take more than the %s that textures may",
                 path.c_str(), qPrintable(amount(alive_->load())), qPrintable(amount(estimate)),
                 qPrintable(amount(budget_)));
      return nullptr;
    }
    sheet = file.read();
  }
  auto cut = sheet.isNull() ? nullptr : std::make_unique<AnimatedTexture>(std::move(sheet));
  if (!cut || cut->frameCount() < 1) {
    const QString why = !file.error().isEmpty()
                            ? file.error()
                            : QString("texture '%1' could not be cut into frames: not enough memory")
                                  .arg(QString::fromStdString(path));
    qWarning("%s", qPrintable(why));
    // Later requests return null without touching the file until clear() forgets the failure.
    failed_.insert(path);
    return nullptr;
  }
  const std::size_t bytes = cut->bytes();
  *alive_ += bytes;
  const std::shared_ptr<const AnimatedTexture> texture(
      cut.release(), [alive = alive_, bytes](const AnimatedTexture* gone) {
        *alive -= bytes;
        delete gone;
      });
  recent_.push_front(path);
  textures_.emplace(path, std::make_unique<Entry>(Entry{texture, recent_.begin()}));
  deferred_.erase(path);
  return texture;
}

// Evicts from the least recently used end; the caller holds mutex_. With a budget of 100, 90 alive
// and 30 more wanted, it stops once 70 or fewer are alive. With nothing alive any size is
// accepted, so a texture larger than the whole budget can still load alone.
bool TextureManager::makeRoom(std::size_t more) {
  // Only the cache holds an entry whose count is 1, and only under the lock
  // can another holder get it: a count read here cannot rise meanwhile.
  auto candidate = recent_.end();
  while (alive_->load() + more > budget_ && candidate != recent_.begin()) {
    --candidate;
    const auto entry = textures_.find(*candidate);
    if (entry->second->texture.use_count() > 1)
      continue;
    // Dropping the last reference runs the deleter, which lowers alive_ before the loop tests it
    // again.
    textures_.erase(entry);
    candidate = recent_.erase(candidate);
  }
  return alive_->load() + more <= budget_ || alive_->load() == 0;
}

std::set<std::string> TextureManager::failedPaths() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void TextureManager::clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Textures still held elsewhere stay valid and stay counted in alive_.
  textures_.clear();
  recent_.clear();
  failed_.clear();
  deferred_.clear();
}

void TextureManager::setBudget(std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  budget_ = bytes;
  // The result is ignored: textures in use may keep the total above a lowered budget.
  makeRoom(0);
}

std::size_t TextureManager::budget() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return budget_;
}

std::size_t TextureManager::bytesAlive() const {
  return alive_->load();
}

std::size_t TextureManager::cachedCount() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return textures_.size();
}

} // namespace omx
