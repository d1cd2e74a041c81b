#!/usr/bin/python3
"""Saves each GraphML fixture with `ormel-viewer --save` and reads the
original and the save with the tool that wrote it (NetworkX's read_graphml,
igraph's Graph.Read_GraphML; NetworkX for the other dialects): both must
give the same node ids, the same edges as many times, the same attributes
of the file's named keys, with the same values and Python types, and the
same attributes of the graph itself (NetworkX's G.graph without the
node_default and edge_default it makes of key defaults). The
viewer's own drawing keys (view...) are left out of the comparison: they
are the viewer's, and its own reader checks them.

    graphml_roundtrip.py VIEWER FIXTURES_FOLDER
"""
import gzip
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import igraph
import networkx as nx

# (fixture, the tool that wrote it)
FIXTURES = [
    ("networkx.graphml", "networkx"),
    ("networkx-text.graphml", "networkx"),
    ("networkx-ba-300.graphml", "networkx"),
    ("networkx-florentine.graphml", "networkx"),
    ("networkx-lesmiserables.graphml", "networkx"),
    ("networkx-blockmodel.graphml", "networkx"),
    ("networkx-karate.graphml", "networkx"),
    ("networkx-graphattrs.graphml", "networkx"),
    ("networkx-nodes-only.graphml", "networkx"),
    ("igraph.graphml", "igraph"),
    ("igraph-graphattrs.graphml", "igraph"),
    ("igraph-multi.graphml", "igraph"),
    ("yed.graphml", "networkx"),
    ("yed.graphmlz", "networkx"),
    ("gephi.graphml", "networkx"),
    ("gephi-viz.graphml", "networkx"),
    ("cytoscape.graphml", "networkx"),
    ("valid.graphml", "networkx"),
]

NS = "{http://graphml.graphdrawing.org/xmlns}"


def plain_copy(path, folder):
    """The file itself, or an inflated copy of a gzip-compressed one."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\x1f\x8b":
        return path
    copy = os.path.join(folder, os.path.basename(path) + ".inflated.graphml")
    with open(copy, "wb") as f:
        f.write(gzip.decompress(data))
    return copy


def key_names(path):
    """The attr.name of every key the file declares, viewer keys left out."""
    names = set()
    for key in ElementTree.parse(path).getroot().iter():
        if key.tag in ("key", NS + "key") and key.get("attr.name"):
            names.add(key.get("attr.name"))
    return {n for n in names if not n.startswith("view")}


def typed(text, attr_type):
    if attr_type in ("int", "integer", "long"):
        return int(text)
    if attr_type in ("float", "double"):
        return float(text)
    if attr_type == "boolean":
        return text.strip().lower() in ("true", "1")
    return text


def key_defaults(path):
    """The <default> of each key, by name, for nodes and for edges, as
    GraphML means them: NetworkX keeps those of for="node" and for="edge"
    keys only (and reads a boolean one as True), so they are applied here."""
    defaults = {"node": {}, "edge": {}}
    for key in ElementTree.parse(path).getroot().iter():
        if key.tag not in ("key", NS + "key") or not key.get("attr.name"):
            continue
        default = key.find(NS + "default")
        if default is None:
            default = key.find("default")
        if default is None:
            continue
        domain = key.get("for", "all")
        for kind in ("node", "edge"):
            if domain in (kind, "all"):
                defaults[kind][key.get("attr.name")] = typed(default.text or "", key.get("attr.type", "string"))
    return defaults


def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return type(a) is type(b) and a == b


def attributes(data, names):
    return {k: v for k, v in data.items() if k in names}


def networkx_view(path, names):
    g = nx.read_graphml(path)
    defaults = key_defaults(path)
    node_default = attributes(defaults["node"], names)
    edge_default = attributes(defaults["edge"], names)
    nodes = {n: {**node_default, **attributes(d, names)} for n, d in g.nodes(data=True)}
    edges = []
    if g.is_multigraph():
        items = ((u, v, k, d) for u, v, k, d in g.edges(keys=True, data=True))
    else:
        items = ((u, v, None, d) for u, v, d in g.edges(data=True))
    for u, v, k, d in items:
        ends = (u, v) if g.is_directed() else tuple(sorted((u, v)))
        # NetworkX makes an edge's GraphML id its "id" attribute.
        edges.append((ends, (k, d.get("id")), {**edge_default, **attributes(d, names)}))
    graph = {k: v for k, v in g.graph.items() if k not in ("node_default", "edge_default")}
    return g.is_directed(), nodes, edges, graph


def igraph_view(path, names):
    g = igraph.Graph.Read_GraphML(path)
    ids = g.vs["id"]
    nodes = {v["id"]: attributes(v.attributes(), names) for v in g.vs}
    edges = []
    for e in g.es:
        ends = (ids[e.source], ids[e.target])
        if not g.is_directed():
            ends = tuple(sorted(ends))
        edges.append((ends, None, attributes(e.attributes(), names)))
    return g.is_directed(), nodes, edges, {a: g[a] for a in g.attributes()}


def difference(original, saved):
    """What differs between two views, or None."""
    directed, nodes, edges, graph = original
    saved_directed, saved_nodes, saved_edges, saved_graph = saved
    if directed != saved_directed:
        return "directed %s against %s" % (directed, saved_directed)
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
        return (repr(edge[0]), repr(edge[1]), repr(sorted(edge[2].items())))

    for a, b in zip(sorted(edges, key=sort_key), sorted(saved_edges, key=sort_key)):
        if a[0] != b[0] or a[1] != b[1]:
            return "edge %r (key %r) against %r (key %r)" % (a[0], a[1], b[0], b[1])
        if a[2].keys() != b[2].keys():
            return "edge %r has %s against %s" % (a[0], sorted(a[2]), sorted(b[2]))
        for k, v in a[2].items():
            if not same(v, b[2][k]):
                return "edge %r: %s is %r against %r" % (a[0], k, v, b[2][k])
    return None


def main():
    viewer, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, tool in FIXTURES:
            path = os.path.join(fixtures, name)
            saved = os.path.join(folder, name.replace(".graphmlz", "") + ".saved.graphml")
            run = subprocess.run([viewer, "--save", saved, path], capture_output=True, text=True)
            if run.returncode != 0:
                print("FAIL %s: the save failed (%d): %s" % (name, run.returncode, run.stderr.strip()))
                failures += 1
                continue
            original = plain_copy(path, folder)
            names = key_names(original)
            read = networkx_view if tool == "networkx" else igraph_view
            problem = difference(read(original, names), read(saved, names))
            if problem:
                print("FAIL %s (%s): %s" % (name, tool, problem))
                failures += 1
            else:
                print("PASS %s (%s): %d attribute names" % (name, tool, len(names)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
