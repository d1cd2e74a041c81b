#!/usr/bin/python3
"""Saves each GML, DOT and Pajek fixture with `ormel-viewer --save` and reads
the original with the tool that wrote it (NetworkX's read_gml with the ids as
node names, igraph's Read_GML; ...) and the save with the same tool's GraphML
reader: both must give the same node ids, the same edges as many times, the
same directedness and the same attributes with the same values and Python
types, and the same attributes of the graph itself (for DOT the graph's
name and attributes, not NetworkX's copies of the defaults under "graph",
"node" and "edge"). Nested GML lists are compared as the viewer names them ("outer.inner",
a repeated key "key.2"); the graphics keys that the viewer draws (node x, y,
z, w, h, d, fill; edge width, fill) and the viewer's own view... keys are
left out: tst_textformats checks the drawing.

    textformats_roundtrip.py VIEWER FIXTURES_FOLDER
"""
import math
import os
import subprocess
import sys
import tempfile
import warnings

import igraph
import networkx as nx

# (fixture, the tool that wrote it)
FIXTURES = [
    ("gml/networkx.gml", "networkx-gml"),
    ("gml/networkx-multidigraph.gml", "networkx-gml"),
    ("gml/networkx-graphattrs.gml", "networkx-gml"),
    ("gml/networkx-nodes-only.gml", "networkx-gml"),
    ("gml/igraph.gml", "igraph-gml"),
    ("gml/yed.gml", "networkx-gml"),
    ("gml/cytoscape.gml", "networkx-gml"),
    ("dot/laidout.gv", "networkx-dot"),
    ("dot/networkx.dot", "networkx-dot"),
    ("dot/strict.gv", "networkx-dot"),
    ("pajek/networkx.net", "networkx-pajek"),
    ("pajek/igraph.net", "igraph-pajek"),
]

# (file name, text, what the message must say)
BROKEN = [
    ("broken.gml", "graph [\n  node [ id 0 ]\n  edge [ source 0 target 9 ]\n]\n", ":3: GML: edge 0 -> 9"),
    ("broken.gv", "digraph {\n  a -> b\n  c -> -> d\n}\n", ":3: DOT: syntax error"),
    ("broken.net", "*Vertices 2\n*Arcs\n1 3\n", ":3: Pajek: vertex 3 is not one of the 2"),
]

DRAWN = {"node": {"graphics.x", "graphics.y", "graphics.z", "graphics.w", "graphics.h", "graphics.d",
                  "graphics.fill"},
         "edge": {"graphics.width", "graphics.fill"}}


def flatten(data, prefix=""):
    """NetworkX's nested dicts and lists of a GML element as the viewer names them."""
    flat = {}
    for key, value in data.items():
        name = prefix + key
        values = value if isinstance(value, list) else [value]
        for i, item in enumerate(values):
            each = name if i == 0 else "%s.%d" % (name, i + 1)
            if isinstance(item, dict):
                flat.update(flatten(item, each + "."))
            else:
                flat[each] = item
    return flat


def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return type(a) is type(b) and a == b


def kept(data, kind):
    # "cluster" is the viewer's record of a DOT node's cluster.
    return {k: v for k, v in data.items()
            if k not in DRAWN[kind] and not k.startswith("view") and k != "cluster"}


def networkx_view(g, flat):
    nodes = {str(n): kept(flatten(d) if flat else d, "node") for n, d in g.nodes(data=True)}
    edges = []
    if g.is_multigraph():
        items = ((u, v, {"key": k, **d}) for u, v, k, d in g.edges(keys=True, data=True))
    else:
        items = g.edges(data=True)
    for u, v, d in items:
        ends = (str(u), str(v)) if g.is_directed() else tuple(sorted((str(u), str(v))))
        edges.append((ends, kept(flatten(d) if flat else d, "edge")))
    own = {k: v for k, v in g.graph.items() if k not in ("node_default", "edge_default")}
    return g.is_directed(), nodes, edges, flatten(own) if flat else own


def igraph_view(g):
    ids = [str(int(i)) if isinstance(i, float) else i for i in g.vs["id"]]
    nodes = {ids[v.index]: {k: x for k, x in v.attributes().items() if k != "id"} for v in g.vs}
    edges = []
    for e in g.es:
        ends = (ids[e.source], ids[e.target])
        if not g.is_directed():
            ends = tuple(sorted(ends))
        edges.append((ends, kept(e.attributes(), "edge")))
    own = {a: g[a] for a in g.attributes()}
    return g.is_directed(), {n: kept(d, "node") for n, d in nodes.items()}, edges, own


def original_view(path, tool):
    if tool == "networkx-gml":
        return networkx_view(nx.read_gml(path, label="id"), True)
    if tool == "networkx-dot":
        g = nx.nx_agraph.read_dot(path)
        for defaults in ("graph", "node", "edge"):
            g.graph.pop(defaults, None)
        return networkx_view(g, False)
    if tool == "networkx-pajek":
        g = nx.read_pajek(path)
        # read_pajek makes every graph a multigraph; one without parallel
        # edges reads back from GraphML as a plain one.
        if len(set(g.edges())) == g.number_of_edges():
            g = nx.DiGraph(g) if g.is_directed() else nx.Graph(g)
        return networkx_view(g, False)
    if tool == "igraph-gml":
        return igraph_view(igraph.Graph.Read_GML(path))
    if tool == "igraph-pajek":
        # igraph gives a Pajek label twice, as "id" and as "name": the save
        # keeps it once, as the node's id.
        g = igraph.Graph.Read_Pajek(path)
        del g.vs["name"]
        return igraph_view(g)
    raise ValueError(tool)


def saved_view(path, tool):
    if tool.startswith("networkx"):
        return networkx_view(nx.read_graphml(path), False)
    with warnings.catch_warnings():
        # The save's "id" column (a Pajek vertex's number) beside igraph's
        # own vertex ids: igraph says so, and keeps the column.
        warnings.simplefilter("ignore")
        return igraph_view(igraph.Graph.Read_GraphML(path))


def difference(original, saved):
    """What differs between two views, or None."""
    directed, nodes, edges, graph = original
    saved_directed, saved_nodes, saved_edges, saved_graph = saved
    if directed != saved_directed:
        return "directed %s against %s" % (directed, saved_directed)
    # NetworkX's GraphML reader reads an empty <data> as no value, in its
    # own round trip too (yEd's graph label "").
    graph = {k: v for k, v in graph.items() if v != ""}
    if graph.keys() != saved_graph.keys() or any(not same(v, saved_graph[k]) for k, v in graph.items()):
        return "the graph's attributes %r against %r" % (graph, saved_graph)
    if list(nodes) != list(saved_nodes):
        return "node ids %s against %s" % (list(nodes)[:10], list(saved_nodes)[:10])
    for n, data in nodes.items():
        other = saved_nodes[n]
        if data.keys() != other.keys():
            return "node %r has %s against %s" % (n, sorted(data), sorted(other))
        for k, v in data.items():
            if not same(v, other[k]):
                return "node %r: %s is %r against %r" % (n, k, v, other[k])
    if len(edges) != len(saved_edges):
        return "%d edges against %d" % (len(edges), len(saved_edges))

    def sort_key(edge):
        return (repr(edge[0]), repr(sorted(edge[1].items())))

    for a, b in zip(sorted(edges, key=sort_key), sorted(saved_edges, key=sort_key)):
        if a[0] != b[0]:
            return "edge %r against %r" % (a[0], b[0])
        if a[1].keys() != b[1].keys():
            return "edge %r has %s against %s" % (a[0], sorted(a[1]), sorted(b[1]))
        for k, v in a[1].items():
            if not same(v, b[1][k]):
                return "edge %r: %s is %r against %r" % (a[0], k, v, b[1][k])
    return None


def main():
    viewer, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, tool in FIXTURES:
            path = os.path.join(fixtures, name)
            saved = os.path.join(folder, os.path.basename(name) + ".saved.graphml")
            run = subprocess.run([viewer, "--save", saved, path], capture_output=True, text=True)
            if run.returncode != 0:
                print("FAIL %s: the save failed (%d): %s" % (name, run.returncode, run.stderr.strip()))
                failures += 1
                continue
            problem = difference(original_view(path, tool), saved_view(saved, tool))
            if problem:
                print("FAIL %s (%s): %s" % (name, tool, problem))
                failures += 1
            else:
                print("PASS %s (%s)" % (name, tool))
        # A broken file: exit status 1 and a message naming the file and the format.
        for name, text, fragment in BROKEN:
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write(text)
            run = subprocess.run([viewer, "--save", os.path.join(folder, "out.graphml"), path],
                                 capture_output=True, text=True)
            if run.returncode != 1 or (path + ":") not in run.stderr or fragment not in run.stderr:
                print("FAIL broken %s: exit %d, %s" % (name, run.returncode, run.stderr.strip()))
                failures += 1
            else:
                print("PASS broken %s" % name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
