#pragma once

#include <cstdint>
#include <memory>

#include <QString>

namespace omx {
class GlGraphInputData;
class Graph;
class StringProperty;
} // namespace omx

namespace omx::viewer {

class TextureLibrary;

// The sprite sheets a view shows on a graph that has no texture of its own,
// so that Play moves something at once: each node a glow (a pulse on a
// large disc, which shows on a node a few pixels wide) in the colour of the
// default folder nearest its own, each edge dashes flowing from its
// source to its target, an undirected one (no arrowhead) from its end of the
// lower id to the other. Display only: the sheets are held in a property of
// this object's own, put in the view's texture role, never in the graph, so
// File > Save writes none of them. Once the graph's own textures of a kind of
// element are set (the Textures dock, --node-texture), that kind shows them.
class DefaultTextures {
public:
  DefaultTextures();
  ~DefaultTextures();
  DefaultTextures(const DefaultTextures&) = delete;
  DefaultTextures& operator=(const DefaultTextures&) = delete;

  // What the status bar says while they show.
  static const QString Note;

  // True when no node and no edge of graph has a non-empty viewTexture.
  static bool wanted(const Graph& graph);

  // The default sheet of each element of graph, as the texture paths the
  // renderer reads, the nodes' colours read from colours (the view's colour
  // role; null: the default colour). Null, with why in *error, when library
  // lacks a sheet they need.
  static std::unique_ptr<StringProperty> make(const Graph& graph, const GlGraphInputData& colours,
                                              const TextureLibrary& library, QString* error);

  // Shows the defaults on data's graph, made from library, unless the graph
  // has textures of its own. The texture role holds them until hide() or
  // until the graph's own textures take over (follow()). False when nothing
  // was put there: the graph has textures, or library lacks the sheets (then
  // *error says so).
  bool show(GlGraphInputData* data, const TextureLibrary& library, QString* error);
  // Puts the graph's own texture property back in the role and drops the
  // defaults. Must come before the data is bound to another graph.
  void hide();
  bool shown() const { return shown_ != nullptr; }

  // After the graph's own textures may have been written: each kind of
  // element whose own textures were set since show() shows them from now on,
  // the other kind keeps its defaults; when both kinds have theirs, the
  // defaults go. True when what the role shows changed. Two comparisons when
  // nothing was written, so that it may run before every redraw.
  bool follow();

  // Leaves the nodes (the edges), while they show defaults, without a sheet,
  // drawn in their colour: a kind coloured by a property, whose colours the
  // sheets would hide. show() gives every kind its sheets again.
  void leavePlain(bool nodes, bool edges);

private:
  GlGraphInputData* data_ = nullptr; // borrowed, while shown
  StringProperty* own_ = nullptr;    // the graph's own textures, borrowed
  std::unique_ptr<StringProperty> shown_;
  std::uint64_t ownNodeChanges_ = 0;
  std::uint64_t ownEdgeChanges_ = 0;
  bool nodesOwn_ = false;
  bool edgesOwn_ = false;
};

} // namespace omx::viewer
