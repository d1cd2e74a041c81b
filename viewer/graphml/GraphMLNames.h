#pragma once

#include <QString>

namespace omx::viewer {

// The names that GraphMLReader and GraphMLWriter agree on: the keys that stand
// for drawing data, the form of texture names, and what such a name stands for.
struct GraphMLNames {
  // Node positions, and the sides of node and edge sizes.
  static constexpr const char* X_KEY = "x";
  static constexpr const char* Y_KEY = "y";
  static constexpr const char* Z_KEY = "z";
  static constexpr const char* WIDTH_KEY = "width";
  static constexpr const char* HEIGHT_KEY = "height";
  static constexpr const char* DEPTH_KEY = "depth";
  // A whole size (a cube), and the channels of a colour.
  static constexpr const char* SIZE_KEY = "size";
  static constexpr const char* RED_KEY = "r";
  static constexpr const char* GREEN_KEY = "g";
  static constexpr const char* BLUE_KEY = "b";

  // Texture names of this form name a sheet of the viewer's default texture
  // folder (TextureLibrary::defaultFolder()), wherever it is installed:
  // "ormel:textures/node_pulse_blue_h10.png".
  static constexpr const char* LIBRARY_TEXTURE_PREFIX = "ormel:textures/";

  // The file a texture name of a GraphML file at graphPath stands for:
  // empty for an empty name; a LIBRARY_TEXTURE_PREFIX name in the default
  // texture folder; ":/..." a resource when the program holds that resource;
  // an absolute path as it is (cleaned); any other name (one starting with
  // ":" included) a file relative to the GraphML file's folder. The name is
  // taken as it is, spaces and all.
  static QString resolveTextureName(const QString& name, const QString& graphPath);
};

} // namespace omx::viewer
