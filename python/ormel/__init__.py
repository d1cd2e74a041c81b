"""Animated pictures of graphs held in Python, drawn by the Ormel viewer.

Three lines make a video of a NetworkX (or igraph) graph::

    import networkx as nx, ormel
    G = nx.les_miserables_graph()
    ormel.render(G, "les-miserables.mp4", seconds=4)

The graph is drawn in this process, off-screen (no display, no window, no
viewer program, no file in between), the way ``ormel-viewer --export``
draws it: laid out when it has no positions, default textures playing on
its nodes and edges, the animator's speed from a metric if asked for.

In Jupyter, render() and picture() return an object that shows itself:
the video (a ``<video>`` element) or the picture inline.
"""

import atexit
import base64
import html
import os
import warnings

from . import _ormel

__all__ = ["Graph", "render", "picture", "Rendered", "Picture", "plugin_folder", "texture_folder"]

# Videos up to this size are embedded in a notebook as a data URI; larger
# ones are shown from their file, by a path relative to the working folder
# (the notebook's), so that a notebook stays small and Jupyter's output
# rate limit is not hit.
EMBED_LIMIT = 2 * 1024 * 1024

plugin_folder = _ormel.plugin_folder
texture_folder = _ormel.texture_folder

atexit.register(_ormel._stop)


class Graph:
    """A graph as the viewer holds it: nodes, edges and their typed attributes.

    Make one with Graph.from_networkx(G) or Graph.from_igraph(g); render()
    and picture() also take NetworkX and igraph graphs directly and convert
    them each time.

    Attributes keep their type: int, float, bool and str values come back
    from to_networkx() and to_igraph() as they went in, each value its own
    type (an attribute may mix them). NumPy's numbers count as int, float or
    bool. Any other value (a list, a tuple, None inside a container, ...) is
    kept as its text, str(value), with a warning; so are integers beyond
    2**53, which a double cannot hold. An attribute whose value is None is
    no value. Node ids are kept as the objects they were (the viewer knows
    each node by its text, str(node), which must differ between nodes); so
    are the keys of a multigraph's edges and the graph's own attributes.

    Positions: a node attribute "pos" holding (x, y) or (x, y, z), or
    numeric "x" and "y" attributes, or the pos argument (a dict from node to
    position, such as networkx.spring_layout returns, or a sequence by node
    order, such as an igraph Layout). Only x and y are drawn. Without
    positions, render() lays the graph out with the viewer's layout (the
    same picture every time; kept for the graph's next render).

    Attribute names that the viewer takes for its drawing are refused with
    ValueError: names starting with "view", text under "x", "y" or "size".
    """

    def __init__(self, data, nodes, edge_keys=None, multigraph=False, attributes=None,
                 position_key=None, position_type=tuple):
        # Use from_networkx() or from_igraph().
        self._data = data
        self._nodes = nodes
        self._edge_keys = edge_keys
        self._multigraph = multigraph
        self._position_key = position_key
        self._position_type = position_type
        self.attributes = dict(attributes or {})
        for note in data.notes:
            warnings.warn(note, stacklevel=3)

    @classmethod
    def from_networkx(cls, G, pos=None):
        """The NetworkX graph G (Graph, DiGraph, MultiGraph or MultiDiGraph).

        pos: node positions, a dict from node to (x, y); without it the
        nodes' "pos" attribute (or "x" and "y") when every node has one.
        G.graph is kept as the graph's attributes.
        """
        data = _ormel.GraphData(G.is_directed())
        nodes = list(G.nodes)
        node_data = G.nodes(data=True)
        position_key = None
        position_type = tuple
        if pos is None:
            for _, attributes in node_data:
                value = attributes.get("pos")
                if value is not None:
                    position_key = "pos"
                    position_type = type(value)
                    break
        data.add_nodes(node_data, position_key)
        if pos is not None:
            data.set_positions([pos.get(n) for n in nodes], nodes)
        edge_keys = None
        if G.is_multigraph():
            edges = list(G.edges(keys=True, data=True))
            edge_keys = [e[2] for e in edges]
            data.add_edges(edges, True)
        else:
            data.add_edges(G.edges(data=True), False)
        return cls(data, nodes, edge_keys, G.is_multigraph(), G.graph, position_key, position_type)

    @classmethod
    def from_igraph(cls, g, pos=None):
        """The igraph graph g; its vertices are the nodes 0 to n-1.

        pos: node positions, one (x, y) per vertex (an igraph Layout, a
        list), or a dict from vertex index to (x, y). The graph's attributes
        are kept as the graph's attributes.
        """
        data = _ormel.GraphData(g.is_directed())
        count = g.vcount()
        nodes = list(range(count))
        names = g.vs.attributes()
        columns = [g.vs[name] for name in names]
        data.add_nodes(((i, dict(zip(names, values))) for i, values in
                        zip(nodes, zip(*columns) if columns else ((),) * count)), None)
        if pos is not None:
            if isinstance(pos, dict):
                pos = [pos.get(n) for n in nodes]
            data.set_positions([tuple(p) if p is not None else None for p in pos], nodes)
        edge_names = g.es.attributes()
        edge_columns = [g.es[name] for name in edge_names]
        ends = g.get_edgelist()
        data.add_edges(((u, v, dict(zip(edge_names, values))) for (u, v), values in
                        zip(ends, zip(*edge_columns) if edge_columns else ((),) * len(ends))), False)
        attributes = {name: g[name] for name in g.attributes()}
        return cls(data, nodes, None, g.has_multiple(), attributes)

    @property
    def directed(self):
        return self._data.directed

    @property
    def multigraph(self):
        return self._multigraph

    def number_of_nodes(self):
        return self._data.node_count

    def number_of_edges(self):
        return self._data.edge_count

    @property
    def notes(self):
        """What the conversion noted: values kept as their text, ..."""
        return list(self._data.notes)

    def _read(self):
        node_columns, edge_columns, ends = self._data.read()
        def values(columns, index):
            return {name: column[index] for name, column in columns.items() if column[index] is not None}
        return node_columns, edge_columns, ends, values

    def to_networkx(self):
        """The graph as a NetworkX graph of the kind it came from.

        Nodes, edges (with their keys), attributes with their types,
        positions under the attribute they came in, and the graph's attributes.
        """
        import networkx as nx
        kinds = {(False, False): nx.Graph, (True, False): nx.DiGraph,
                 (False, True): nx.MultiGraph, (True, True): nx.MultiDiGraph}
        H = kinds[(self.directed, self._multigraph)]()
        H.graph.update(self.attributes)
        node_columns, edge_columns, ends, values = self._read()
        for i, n in enumerate(self._nodes):
            attributes = values(node_columns, i)
            if self._position_key is not None:
                attributes[self._position_key] = self._position_value(self._data.position(i))
            H.add_node(n, **attributes)
        nodes = self._nodes
        for i, (u, v) in enumerate(ends):
            if self._multigraph:
                key = self._edge_keys[i] if self._edge_keys is not None else None
                H.add_edge(nodes[u], nodes[v], key=key, **values(edge_columns, i))
            else:
                H.add_edge(nodes[u], nodes[v], **values(edge_columns, i))
        return H

    def to_igraph(self):
        """The graph as an igraph graph: vertex i is node i, every attribute a
        vertex or edge attribute (None where an element has no value). Nodes
        that are not the numbers 0 to n-1 give their text as the "name"
        attribute, unless there is one."""
        import igraph as ig
        node_columns, edge_columns, ends, _ = self._read()
        g = ig.Graph(n=len(self._nodes), edges=ends, directed=self.directed)
        for name, value in self.attributes.items():
            g[name] = value
        for name, column in node_columns.items():
            g.vs[name] = column
        if self._position_key is not None:
            g.vs[self._position_key] = [self._position_value(self._data.position(i))
                                        for i in range(len(self._nodes))]
        if self._nodes != list(range(len(self._nodes))) and "name" not in node_columns:
            g.vs["name"] = [str(n) for n in self._nodes]
        for name, column in edge_columns.items():
            g.es[name] = column
        return g

    def _position_value(self, coordinates):
        if not coordinates:
            return None
        kind = self._position_type
        if kind in (tuple, list):
            return kind(coordinates)
        try:
            import numpy
            if kind is numpy.ndarray:
                return numpy.array(coordinates)
        except ImportError:
            pass
        return tuple(coordinates)

    def __repr__(self):
        return "<ormel.Graph: {} nodes, {} edges, {}>".format(
            self.number_of_nodes(), self.number_of_edges(), "directed" if self.directed else "undirected")


def _as_graph(G, pos):
    if isinstance(G, Graph):
        if pos is not None:
            raise ValueError("pos= goes with a NetworkX or igraph graph; an ormel.Graph has its positions already")
        return G
    module = type(G).__module__.split(".")[0]
    if module == "networkx":
        return Graph.from_networkx(G, pos=pos)
    if module == "igraph":
        return Graph.from_igraph(G, pos=pos)
    raise ValueError("{} is no graph that ormel knows: give an ormel.Graph, a NetworkX or an igraph graph"
                     .format(type(G).__name__))


def _size(size):
    try:
        width, height = size
        if int(width) != width or int(height) != height:
            raise ValueError
        return int(width), int(height)
    except (TypeError, ValueError):
        raise ValueError("size={!r}: expected (width, height) in pixels".format(size)) from None


def _text(name, value):
    if value is None:
        return ""
    if not isinstance(value, (str, os.PathLike)):
        raise ValueError("{}={!r}: expected a name or a path".format(name, value))
    return os.fspath(value)


def render(G, path, seconds=4.0, fps=25, size=(1280, 720), metric=None, difference=False, speed=None,
           node_texture=None, edge_texture=None, colour_by=None, colour_edges_by=None,
           default_textures=True, layout="auto", pos=None, progress=None):
    """Writes the animation of graph G to a file, as ormel-viewer --export does.

    G: an ormel.Graph, a NetworkX graph or an igraph graph.
    path: the file; its extension chooses the format: ".mp4" (H.264),
        ".webm" (VP9), ".gif", or ".png" for a numbered sequence
        ("frames.png" writes frames-0000.png, frames-0001.png, ...; an
        earlier sequence of that name is replaced whole). Written through a
        temporary file: a failure leaves no file, and an earlier file of that
        name as it was.
    seconds: the length, above 0 and up to 3600 (default 4).
    fps: frames a second, 1 to 120 (default 25); the file holds
        seconds x fps frames, frame k showing the animation k/fps seconds in.
    size: (width, height) of the pictures in pixels, each 64 to 8192
        (default (1280, 720)); MP4 and WebM drop an odd last row or column.
    metric: the name of a numeric attribute: the animator plays each
        element at a speed taken from its value ("metric auto speed");
        None (default): one manual speed for all.
    difference: with a metric, speed elements by the difference of their
        values (the animator's "use the difference"); default False.
    speed: the animator's speed slider, an int from -3 (slowest) to 5;
        None (default): the animator's own setting (0).
    node_texture: a sprite sheet for every node: an image file, or the name
        of a sheet of the default texture folder ("node_pulse_blue_h10");
        None (default): the graph's own, else the default textures.
    edge_texture: the same for every edge.
    colour_by: colour the nodes by this node attribute, with a legend.
    colour_edges_by: colour the edges by this edge attribute.
    default_textures: show the default textures on a graph without textures
        of its own (default True); False draws it still.
    layout: "auto" (default): the graph's positions, else the viewer's
        layout; "given": the graph's positions, an error without;
        "compute": the viewer's layout whatever positions the graph has.
    pos: with a NetworkX or igraph graph, node positions (see ormel.Graph).
    progress: called as progress(done, total) after each frame (a GIF counts
        each frame twice: its palette is made from all of them first); an
        exception it raises stops the render and is raised. On a terminal a
        progress line shows on standard error meanwhile.

    Other Python threads run while it renders (the GIL is released); Ctrl+C
    stops it (KeyboardInterrupt), leaving no file.

    Returns a Rendered: its files, and in Jupyter the video shown inline.
    Raises ValueError for an argument the graph or the viewer cannot take
    (the viewer's message says why), OSError when the file cannot be
    written (with the system's or the encoder's reason), RuntimeError when
    the renderer cannot start (the animator plug-in not found).
    """
    return _render(G, path, seconds, fps, size, metric, difference, speed, node_texture, edge_texture,
                   colour_by, colour_edges_by, default_textures, layout, pos, progress, False, 0.0)


def picture(G, path, at=0.0, size=(1280, 720), metric=None, difference=False, speed=None,
            node_texture=None, edge_texture=None, colour_by=None, colour_edges_by=None,
            default_textures=True, layout="auto", pos=None):
    """Writes one frame of graph G's animation as a PNG file.

    at: the moment, in seconds after the start of the animation (default 0:
        every element on its first frame).
    path: the PNG file, written whole (a failure leaves no file).
    Every other argument is render()'s. Returns a Picture, which Jupyter
    shows inline. Raises as render() does.
    """
    return _render(G, path, 4.0, 25, size, metric, difference, speed, node_texture, edge_texture,
                   colour_by, colour_edges_by, default_textures, layout, pos, None, True, at)


def _render(G, path, seconds, fps, size, metric, difference, speed, node_texture, edge_texture,
            colour_by, colour_edges_by, default_textures, layout, pos, progress, one_picture, at):
    graph = _as_graph(G, pos)
    path = _text("path", path)
    width, height = _size(size)
    if isinstance(fps, bool) or int(fps) != fps:
        raise ValueError("fps={!r}: expected a whole number of frames a second".format(fps))
    if speed is not None and (isinstance(speed, bool) or int(speed) != speed):
        raise ValueError("speed={!r}: expected a whole number from -3 to 5".format(speed))
    if not isinstance(seconds, (int, float)) or not isinstance(at, (int, float)):
        raise ValueError("seconds and at are numbers of seconds")
    if progress is not None and not callable(progress):
        raise ValueError("progress={!r}: expected a function of (done, total)".format(progress))
    if layout not in ("auto", "given", "compute"):
        raise ValueError("layout={!r}: expected 'auto', 'given' or 'compute'".format(layout))
    written = graph._data.render(
        path, float(seconds), int(fps), width, height, _text("metric", metric), bool(difference),
        None if speed is None else int(speed), _text("node_texture", node_texture),
        _text("edge_texture", edge_texture), _text("colour_by", colour_by),
        _text("colour_edges_by", colour_edges_by), bool(default_textures), layout, one_picture,
        float(at), progress)
    result = (Picture if one_picture else Rendered)(written["files"], written["notes"])
    return result


class Rendered:
    """What render() wrote: files (one, or the frames of a PNG sequence) and
    the viewer's notes. In Jupyter it shows the video: embedded as a data
    URI up to EMBED_LIMIT bytes (2 MiB), else by its path relative to the
    working folder (which the notebook server then serves); a GIF as an
    image, a PNG sequence as its first frame."""

    def __init__(self, files, notes):
        self.files = list(files)
        self.notes = list(notes)

    @property
    def path(self):
        return self.files[0]

    def __repr__(self):
        if len(self.files) == 1:
            return "<ormel.Rendered {}>".format(self.path)
        return "<ormel.Rendered {} frames {} ... {}>".format(
            len(self.files), self.files[0], os.path.basename(self.files[-1]))

    def _source(self, mime):
        if os.path.getsize(self.path) <= EMBED_LIMIT:
            with open(self.path, "rb") as file:
                return "data:{};base64,{}".format(mime, base64.b64encode(file.read()).decode("ascii"))
        return html.escape(os.path.relpath(self.path), quote=True)

    def _repr_html_(self):
        extension = os.path.splitext(self.path)[1].lower()
        if extension in (".mp4", ".webm"):
            mime = "video/mp4" if extension == ".mp4" else "video/webm"
            return ('<video controls autoplay loop muted src="{}"></video>'.format(self._source(mime)))
        if extension == ".gif":
            return '<img src="{}"/>'.format(self._source("image/gif"))
        caption = "" if len(self.files) == 1 else "<br/>{} of {} frames".format(
            html.escape(os.path.basename(self.path)), len(self.files))
        return '<img src="{}"/>{}'.format(self._source("image/png"), caption)


class Picture(Rendered):
    """What picture() wrote: the PNG file (path); Jupyter shows it inline."""

    def __repr__(self):
        return "<ormel.Picture {}>".format(self.path)

    def _repr_png_(self):
        with open(self.path, "rb") as file:
            return file.read()
