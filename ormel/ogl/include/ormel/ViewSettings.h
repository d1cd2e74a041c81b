#pragma once

namespace omx {

// How a view draws its graph beyond what the graph's properties say: drawing
// rules in pixels, applied as a picture is drawn. The graph's values
// ("viewSize" and the others) are left as they are, so nothing of these
// reaches a saved file. A view holds one set in its rendering data
// (GlGraphInputData::viewSettings), kept when the view shows another graph.
// The defaults draw the graph's values as they are; a host sets bounds for
// its users (the viewer: readable()).
//
// "At Fit" is the camera's zoom 1, the whole drawing in the view. The
// bounds on a node's side hold at Fit and scale with the zoom from there as
// the drawing does, except that zooming in never brings the minimum above
// minNodePixels, and zooming out brings it down with the drawing, so that a
// graph zoomed out shows where it is dense, in dots, rather than one area.
struct ViewSettings {
  // Node sizes, then edge widths, times these (above 0).
  double nodeScale = 1.0;
  double edgeScale = 1.0;
  // At Fit no node is drawn with its larger side under this many pixels
  // (0: no minimum), unless the graph has so many nodes that nodes of that
  // side would together cover more than a quarter of the view: the minimum
  // is then the side at which they cover a quarter.
  double minNodePixels = 0.0;
  // At Fit no node is drawn with its larger side over this share of the
  // view's shorter side (0: no maximum).
  double maxNodeShare = 0.0;
  // No edge is drawn thicker than this share of the smaller side of its
  // nodes as drawn (0: no such bound), so that nodes stay in sight among
  // their edges when zoomed in; the bound never brings an edge under the
  // renderer's thin-line width.
  double maxEdgeShare = 0.0;
  // Labels beside the nodes, at a font of at most labelPixels pixels high.
  bool labels = true;
  double labelPixels = 14.0;

  // Bounds for reading a graph of any size: about 6 pixels at the least
  // show a texture's motion and keep a few thousand nodes apart in a view;
  // an eighth of the view at the most leaves a graph of four or five nodes
  // room for the edges between them, and never binds on a larger graph;
  // edges at most a fifth of their nodes' side keep the nodes in sight.
  static ViewSettings readable() {
    ViewSettings s;
    s.minNodePixels = 6.0;
    s.maxNodeShare = 0.125;
    s.maxEdgeShare = 0.2;
    return s;
  }

  bool operator==(const ViewSettings& o) const {
    return nodeScale == o.nodeScale && edgeScale == o.edgeScale && minNodePixels == o.minNodePixels &&
           maxNodeShare == o.maxNodeShare &&
           maxEdgeShare == o.maxEdgeShare && labels == o.labels && labelPixels == o.labelPixels;
  }
  bool operator!=(const ViewSettings& o) const { return !(*this == o); }
};

} // namespace omx
