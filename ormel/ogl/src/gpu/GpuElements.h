#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace omx {

class AnimatedTexture;
class ElementOrder;
struct PictureContext;

// What the GPU renderer uploads of a drawing, by position in element order
// (ascending id): per element the static values, rebuilt only when the
// graph, the layout or a drawing property changes, and the frame of each
// textured element, found every tick. Plain CPU data; the renderer owns the
// GL buffers they go into.
class GpuElements {
public:
  // A sheet that some element shows, once: its path and its frames.
  struct Sheet {
    std::string path;
    std::shared_ptr<const AnimatedTexture> texture;
  };

  // Rebuilds the static values when what they come from changed since the
  // last call; whether it did.
  bool update(const PictureContext& context, const ElementOrder& order);
  // Finds every textured element's frame, |value| mod its sheet's frame
  // count, into nodeFrames and edgeFrames: frameBytes() bytes each.
  void updateFrames(const PictureContext& context, const ElementOrder& order);

  // Rebuilds nodeOpacity and edgeOpacity when the opacity role, its
  // values or the graph's elements changed since the last call, on their
  // own: a change of opacities rebuilds nothing else. Whether it did.
  bool updateOpacity(const PictureContext& context, const ElementOrder& order);
  // Whether the opacity role holds a property; the opacities are empty
  // when not.
  bool faded() const { return opacityKey_.opacity != nullptr; }

  // 1 when every sheet has at most 256 frames, else 2.
  int frameBytes() const { return frameBytes_; }
  // Bumped by every rebuild of the static values.
  std::uint64_t generation() const { return generation_; }

  std::vector<float> nodeGeometry;         // x, y, w, h
  std::vector<std::uint32_t> nodeColor;    // r, g, b, a bytes
  std::vector<std::uint16_t> nodeSheet;    // index into sheets, or NoSheet
  std::vector<std::uint32_t> edgeEnds;     // the two nodes' positions
  std::vector<float> edgeWidth;
  std::vector<std::uint32_t> edgeColor;
  std::vector<std::uint16_t> edgeSheet;
  std::vector<std::uint8_t> edgeFlags;     // FlagArrowAtTarget, FlagArrowAtSource, FlagShaped
  // The positions of the edges drawn from their points, ascending.
  std::vector<std::uint32_t> shapedEdges;
  std::vector<Sheet> sheets;
  std::vector<std::uint8_t> nodeFrames;
  std::vector<std::uint8_t> edgeFrames;
  // 0 for an element not drawn, else its opacity times 255, at least 1.
  std::vector<std::uint8_t> nodeOpacity;
  std::vector<std::uint8_t> edgeOpacity;

private:
  struct Key {
    std::uint64_t graph = 0, nodes = 0, edges = 0;
    const void* layout = nullptr;
    std::uint64_t layoutNodes = 0, layoutEdges = 0;
    const void* size = nullptr;
    std::uint64_t sizeNodes = 0, sizeEdges = 0;
    const void* color = nullptr;
    std::uint64_t colorNodes = 0, colorEdges = 0;
    const void* texture = nullptr;
    std::uint64_t textureNodes = 0, textureEdges = 0;
    const void* arrow = nullptr;
    std::uint64_t arrowEdges = 0;
    bool operator==(const Key& o) const;
  };
  static Key keyOf(const PictureContext& context);
  std::uint16_t sheetOf(const std::string& path);
  void rebuild(const PictureContext& context, const ElementOrder& order);

  struct OpacityKey {
    std::uint64_t graph = 0, nodes = 0, edges = 0;
    const void* opacity = nullptr;
    std::uint64_t opacityNodes = 0, opacityEdges = 0;
    bool operator==(const OpacityKey& o) const;
  };

  Key key_;
  bool built_ = false;
  OpacityKey opacityKey_;
  bool opacityBuilt_ = false;
  std::uint64_t generation_ = 0;
  int frameBytes_ = 1;
  std::unordered_map<std::string, std::uint16_t> sheetIndex_;
  std::vector<std::uint16_t> sheetFrames_; // per sheet, its frame count
};

} // namespace omx
