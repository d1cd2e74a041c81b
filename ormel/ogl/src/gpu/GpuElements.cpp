/*
 * Flattens a drawing into plain arrays indexed by position in element order, ready for upload to
 * the GPU. update() compares a key of property pointers and change counters with the last one and
 * refills the static arrays only on a difference; updateOpacity() does the same for opacities
 * under a key of its own. updateFrames() keeps no key and recomputes on each call, reading the
 * sheet indices, frame counts and frame width that the last rebuild left, so update() has to run
 * before it with the same element order.
 */
#include "gpu/GpuElements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ormel/AnimatedTexture.h>
#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "gpu/GpuPrograms.h"
#include "render/EdgeShapes.h"
#include "render/ElementSelection.h"
#include "render/PictureContext.h"

namespace omx {
namespace {

// Red lands in the lowest byte: r 1, g 2, b 3, a 255 give 0xFF030201, which a little-endian
// machine stores as the bytes r, g, b, a.
std::uint32_t packed(const Color& c) {
  return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16 | std::uint32_t(c.a) << 24;
}

// Element i takes byte i, or bytes 2i and 2i + 1 in the machine's byte order. memcpy is used
// because a byte vector may not be written through a 16-bit pointer.
void storeFrame(std::vector<std::uint8_t>& out, std::size_t i, int bytes, int frame) {
  if (bytes == 1) {
    out[i] = static_cast<std::uint8_t>(frame);
    return;
  }
  const std::uint16_t value = static_cast<std::uint16_t>(frame);
  std::memcpy(&out[2 * i], &value, 2);
}

// An opacity as the GPU reads it: 0 only for an element not drawn, so that
// a faint one stays drawn.
std::uint8_t opacityByte(double opacity) {
  if (!PictureContext::shown(opacity))
    return 0;
  // An opacity of 0.001 rounds to 0 and is lifted to 1; 0.5 gives 127.5, rounded to 128; anything
  // above 1 is cut to 255.
  return static_cast<std::uint8_t>(std::max(1L, std::lround(std::min(1.0, opacity) * 255.0)));
}

} // namespace

// The property's address is compared along with its counters, since another property could happen
// to have equal counters.
bool GpuElements::OpacityKey::operator==(const OpacityKey& o) const {
  return graph == o.graph && nodes == o.nodes && edges == o.edges && opacity == o.opacity &&
         opacityNodes == o.opacityNodes && opacityEdges == o.opacityEdges;
}

// When the key is unchanged the arrays keep their contents, so the order passed in must belong to
// the context's graph. Losing the opacity property counts as a change: it returns true once, with
// both arrays empty.
bool GpuElements::updateOpacity(const PictureContext& context, const ElementOrder& order) {
  const DoubleProperty* opacity = context.roles.opacity;
  OpacityKey key;
  key.graph = context.graph->uniqueId();
  key.nodes = context.graph->nodeChanges();
  key.edges = context.graph->edgeChanges();
  key.opacity = opacity;
  key.opacityNodes = opacity ? opacity->nodeValueChanges() : 0;
  key.opacityEdges = opacity ? opacity->edgeValueChanges() : 0;
  if (opacityBuilt_ && key == opacityKey_)
    return false;
  opacityKey_ = key;
  opacityBuilt_ = true;
  nodeOpacity.clear();
  edgeOpacity.clear();
  if (!opacity)
    return true;
  nodeOpacity.resize(order.nodeCount());
  for (std::size_t i = 0; i < nodeOpacity.size(); ++i)
    nodeOpacity[i] = opacityByte(opacity->getNodeValue(order.nodeAt(i)));
  edgeOpacity.resize(order.edgeCount());
  for (std::size_t i = 0; i < edgeOpacity.size(); ++i)
    edgeOpacity[i] = opacityByte(opacity->getEdgeValue(order.edgeAt(i)));
  return true;
}

bool GpuElements::Key::operator==(const Key& o) const {
  return graph == o.graph && nodes == o.nodes && edges == o.edges && layout == o.layout &&
         layoutNodes == o.layoutNodes && layoutEdges == o.layoutEdges && size == o.size &&
         sizeNodes == o.sizeNodes && sizeEdges == o.sizeEdges && color == o.color && colorNodes == o.colorNodes &&
         colorEdges == o.colorEdges && texture == o.texture && textureNodes == o.textureNodes &&
         textureEdges == o.textureEdges && arrow == o.arrow && arrowEdges == o.arrowEdges;
}

// Layout, size and colour are required and read without a check. Texture and arrow may be null,
// and then their counters are 0. The frame and opacity properties are left out, so a change in
// them alone does not cause a rebuild.
GpuElements::Key GpuElements::keyOf(const PictureContext& context) {
  const RenderRoles& roles = context.roles;
  Key key;
  key.graph = context.graph->uniqueId();
  key.nodes = context.graph->nodeChanges();
  key.edges = context.graph->edgeChanges();
  key.layout = roles.layout;
  key.layoutNodes = roles.layout->nodeValueChanges();
  key.layoutEdges = roles.layout->edgeValueChanges();
  key.size = roles.size;
  key.sizeNodes = roles.size->nodeValueChanges();
  key.sizeEdges = roles.size->edgeValueChanges();
  key.color = roles.color;
  key.colorNodes = roles.color->nodeValueChanges();
  key.colorEdges = roles.color->edgeValueChanges();
  key.texture = roles.texture;
  key.textureNodes = roles.texture ? roles.texture->nodeValueChanges() : 0;
  key.textureEdges = roles.texture ? roles.texture->edgeValueChanges() : 0;
  key.arrow = roles.arrow;
  key.arrowEdges = roles.arrow ? roles.arrow->edgeValueChanges() : 0;
  return key;
}

bool GpuElements::update(const PictureContext& context, const ElementOrder& order) {
  const Key key = keyOf(context);
  if (built_ && key == key_)
    return false;
  rebuild(context, order);
  // The key is stored only after the rebuild has finished, so if that throws, the next call does
  // not take the half-filled arrays for current.
  key_ = key;
  built_ = true;
  ++generation_;
  return true;
}

// A path that cannot be read draws its elements untextured, as on the CPU.
std::uint16_t GpuElements::sheetOf(const std::string& path) {
  if (path.empty())
    return NoSheet;
  const auto found = sheetIndex_.find(path);
  if (found != sheetIndex_.end())
    return found->second;
  std::uint16_t index = NoSheet;
  std::shared_ptr<const AnimatedTexture> texture = TextureManager::instance().texture(path);
  // The limit on the number of sheets keeps a real index from ever equalling NoSheet.
  if (texture && texture->frameCount() > 0 && sheets.size() < NoSheet) {
    index = static_cast<std::uint16_t>(sheets.size());
    sheetFrames_.push_back(static_cast<std::uint16_t>(std::min(texture->frameCount(), 65535)));
    // The sheet's own reference keeps the texture in use, so TextureManager does not evict it
    // while it is listed here.
    sheets.push_back(Sheet{path, std::move(texture)});
  }
  // NoSheet is remembered too, so within one rebuild a path without a usable texture is asked for
  // once, however many elements name it.
  sheetIndex_.emplace(path, index);
  return index;
}

void GpuElements::rebuild(const PictureContext& context, const ElementOrder& order) {
  const RenderRoles& roles = context.roles;
  // Sheet indices are handed out afresh in order of first use, so an index is valid for one
  // generation only.
  sheets.clear();
  sheetIndex_.clear();
  sheetFrames_.clear();

  const std::size_t nodes = order.nodeCount();
  nodeGeometry.resize(4 * nodes);
  nodeColor.resize(nodes);
  nodeSheet.assign(nodes, NoSheet);
  // Edges name their ends by position: the ids are positions when they run
  // 0, 1, 2, ...
  std::vector<std::uint32_t> positionOf;
  bool plain = true;
  for (std::size_t i = 0; i < nodes; ++i) {
    const node n = order.nodeAt(i);
    // The first id that differs from its position ends the plain case. With ids 0, 1, 3 this
    // happens at i = 2: the table is sized by the id bound, entries 0 and 1 are filled in, and
    // then positionOf[3] becomes 2.
    if (n.id != i && plain) {
      plain = false;
      positionOf.assign(order.nodeIdBound(), 0);
      for (std::size_t k = 0; k < i; ++k)
        positionOf[k] = static_cast<std::uint32_t>(k);
    }
    if (!plain)
      positionOf[n.id] = static_cast<std::uint32_t>(i);
    const Coord& c = roles.layout->getNodeValue(n);
    const Size& s = roles.size->getNodeValue(n);
    float* g = &nodeGeometry[4 * i];
    g[0] = static_cast<float>(c.x);
    g[1] = static_cast<float>(c.y);
    g[2] = static_cast<float>(s.width);
    g[3] = static_cast<float>(s.height);
    nodeColor[i] = packed(roles.color->getNodeValue(n));
    if (roles.texture)
      nodeSheet[i] = sheetOf(roles.texture->getNodeValue(n));
  }

  const std::size_t edges = order.edgeCount();
  edgeEnds.resize(2 * edges);
  edgeWidth.resize(edges);
  edgeColor.resize(edges);
  edgeSheet.assign(edges, NoSheet);
  edgeFlags.assign(edges, 0);
  shapedEdges.clear();
  const bool parallel = context.parallel && context.parallel->any();
  for (std::size_t i = 0; i < edges; ++i) {
    const edge e = order.edgeAt(i);
    const auto& ends = context.graph->getEnds(e);
    // The edge shader fetches node geometry directly with these numbers, so they have to be
    // positions and not ids.
    edgeEnds[2 * i] = plain ? ends.first.id : positionOf[ends.first.id];
    edgeEnds[2 * i + 1] = plain ? ends.second.id : positionOf[ends.second.id];
    edgeWidth[i] = static_cast<float>(roles.size->getEdgeValue(e).width);
    edgeColor[i] = packed(roles.color->getEdgeValue(e));
    if (roles.texture)
      edgeSheet[i] = sheetOf(roles.texture->getEdgeValue(e));
    std::uint8_t flags = 0;
    if (roles.arrow) {
      const int arrow = roles.arrow->getEdgeValue(e);
      flags |= (arrow & ArrowAtTarget) ? FlagArrowAtTarget : 0;
      flags |= (arrow & ArrowAtSource) ? FlagArrowAtSource : 0;
    }
    // Loops, edges spread among their parallels and edges with bends take
    // the CPU renderer's shapes, found for each picture.
    if (ends.first == ends.second || !roles.layout->getEdgeValue(e).empty() ||
        (parallel && context.parallel->find(e).count > 1)) {
      flags |= FlagShaped;
      // i only grows, which keeps the list ascending.
      shapedEdges.push_back(static_cast<std::uint32_t>(i));
    }
    edgeFlags[i] = flags;
  }

  // 256 frames have the indices 0 to 255, which fit a byte. A single sheet with 257 widens the
  // entries of all elements, nodes and edges alike.
  frameBytes_ = 1;
  for (std::uint16_t frames : sheetFrames_)
    if (frames > 256)
      frameBytes_ = 2;
}

void GpuElements::updateFrames(const PictureContext& context, const ElementOrder& order) {
  const IntegerProperty* frame = context.roles.frame;
  const int bytes = frameBytes_;
  const auto fill = [&](std::vector<std::uint8_t>& out, const std::vector<std::uint16_t>& sheetOfElement,
                        const auto& valueAt) {
    // Zero-filling first means that elements without a sheet read 0, and that without a frame
    // property every textured element shows its first frame.
    out.assign(sheetOfElement.size() * std::size_t(bytes), 0);
    if (!frame)
      return;
    for (std::size_t i = 0; i < sheetOfElement.size(); ++i) {
      const std::uint16_t sheet = sheetOfElement[i];
      if (sheet == NoSheet)
        continue;
      storeFrame(out, i, bytes, AnimatedTexture::frameIndex(valueAt(i), sheetFrames_[sheet]));
    }
  };
  // The lambdas dereference frame, which may be null; fill returns before calling them in that
  // case.
  fill(nodeFrames, nodeSheet, [&](std::size_t i) { return frame->getNodeValue(order.nodeAt(i)); });
  fill(edgeFrames, edgeSheet, [&](std::size_t i) { return frame->getEdgeValue(order.edgeAt(i)); });
}

} // namespace omx
