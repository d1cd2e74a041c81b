#!/usr/bin/python3
"""Saves each edge-list, table and JSON fixture with `ormel-viewer --save`
and compares what the tool that wrote it reads from the fixture (NetworkX's
read_weighted_edgelist, read_edgelist and node_link_graph, igraph's
Read_Ncol, Read_Lgl and Read_Edgelist; Python's json module for Cytoscape's
.cyjs, which NetworkX reads only in its own dialect) with what NetworkX
reads from the save: the same node ids, the same edges as many times and
in the same direction, and the same attributes with the same values and
Python types, and the same attributes of the graph itself (NetworkX's
G.graph without the node_default and edge_default of key defaults,
Cytoscape's top-level "data"). The viewer's own drawing keys (view...) are
left out.

    tables_roundtrip.py VIEWER FIXTURES_FOLDER
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import igraph
import networkx as nx


def from_networkx(graph):
    """Node ids, edges and their attributes of a NetworkX graph, as text."""
    nodes = {str(n): dict(d) for n, d in graph.nodes(data=True)}
    edges = []
    for u, v, d in graph.edges(data=True):
        ends = (str(u), str(v)) if graph.is_directed() else tuple(sorted((str(u), str(v))))
        edges.append((ends, dict(d)))
    own = {k: v for k, v in graph.graph.items() if k not in ("node_default", "edge_default")}
    return nodes, edges, graph.is_directed(), own


def from_igraph(graph, names=True):
    nodes = {}
    for vertex in graph.vs:
        attributes = vertex.attributes()
        name = str(attributes.pop("name")) if names else str(vertex.index)
        nodes[name] = {k: x for k, x in attributes.items() if x is not None}
    edges = []
    for edge in graph.es:
        s = graph.vs[edge.source]["name"] if names else edge.source
        t = graph.vs[edge.target]["name"] if names else edge.target
        edges.append(((str(s), str(t)), {k: x for k, x in edge.attributes().items() if x is not None}))
    return nodes, edges, graph.is_directed(), {a: graph[a] for a in graph.attributes()}


def cytoscape(path):
    """A .cyjs as Cytoscape means it: data ids, every other data key."""
    with open(path) as f:
        doc = json.load(f)
    elements = doc["elements"]
    if isinstance(elements, dict):
        node_items, edge_items = elements.get("nodes", []), elements.get("edges", [])
    else:
        node_items = [e for e in elements if e["group"] == "nodes"]
        edge_items = [e for e in elements if e["group"] == "edges"]

    def value(x):
        return json.dumps(x, separators=(",", ":")) if isinstance(x, (list, dict)) else x

    nodes = {str(n["data"]["id"]): {k: value(x) for k, x in n["data"].items() if k != "id"} for n in node_items}
    edges = [((str(e["data"]["source"]), str(e["data"]["target"])),
              {k: value(x) for k, x in e["data"].items() if k not in ("id", "source", "target")}) for e in edge_items]
    own = {k: value(x) for k, x in doc.get("data", {}).items()}
    return nodes, edges, doc.get("directed", True), own


def node_link(path):
    with open(path) as f:
        doc = json.load(f)
    edges = "links" if "links" in doc else "edges"
    nodes, edges, directed, own = from_networkx(nx.node_link_graph(doc, link=edges))
    # The graph's nested values are kept as their JSON text.
    own = {k: json.dumps(x, separators=(",", ":")) if isinstance(x, (list, dict)) else x for k, x in own.items()}
    return nodes, edges, directed, own


def nested_as_text(read):
    """A nested value (a list, a dictionary) as the viewer keeps it: its
    text in the file, which write_edgelist wrote with repr()."""
    nodes, edges, directed, own = read
    def text(d):
        return {k: repr(x) if isinstance(x, (list, dict, tuple)) else x for k, x in d.items()}
    return nodes, [(ends, text(d)) for ends, d in edges], directed, own


# (fixture, how its tool reads it)
FIXTURES = [
    ("tables/networkx-weighted.edgelist",
     lambda p: from_networkx(nx.read_weighted_edgelist(p, create_using=nx.MultiDiGraph))),
    ("tables/networkx-plain.edgelist",
     lambda p: from_networkx(nx.read_edgelist(p, create_using=nx.MultiDiGraph, data=False))),
    ("tables/networkx-columns.tsv",
     lambda p: from_networkx(nx.read_edgelist(p, create_using=nx.MultiDiGraph, delimiter="\t",
                                              data=[("weight", float)]))),
    ("tables/networkx-data.edgelist",
     lambda p: nested_as_text(from_networkx(nx.read_edgelist(p, create_using=nx.MultiDiGraph)))),
    ("tables/igraph.ncol", lambda p: from_igraph(igraph.Graph.Read_Ncol(p, directed=True))),
    ("tables/igraph.lgl", lambda p: from_igraph(igraph.Graph.Read_Lgl(p, directed=True))),
    ("tables/igraph.edges", lambda p: from_igraph(igraph.Graph.Read_Edgelist(p, directed=True), names=False)),
    ("json/networkx-multi.json", node_link),
    ("json/networkx-karate.json", node_link),
    ("json/nodes-only.json", node_link),
    ("json/networkx-graph.json", node_link),
    ("json/parallel-not-multigraph.json", node_link),
    ("json/parallel-not-multigraph-directed.json", node_link),
    ("json/repeated-key.json", node_link),
    ("json/d3-by-index.json", None),  # NetworkX needs ids: checked by tst_jsongraphreader
    ("json/cytoscape.cyjs", cytoscape),
    ("json/cytoscape-array.cyjs", cytoscape),
]


def same_value(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    return a == b


def compare(name, original, saved):
    problems = []
    nodes, edges, directed, own = original
    saved_nodes, saved_edges, saved_directed, saved_own = saved
    if directed != saved_directed:
        problems.append(f"directed {directed}, saved {saved_directed}")
    if set(own) != set(saved_own) or not all(same_value(own[k], saved_own[k]) for k in own):
        problems.append(f"the graph's attributes {own!r} != saved {saved_own!r}")
    if set(nodes) != set(saved_nodes):
        problems.append(f"nodes {sorted(nodes)} != saved {sorted(saved_nodes)}")
    for n, attributes in nodes.items():
        got = {k: x for k, x in saved_nodes.get(n, {}).items() if not k.startswith("view")}
        if set(got) != set(attributes) or not all(same_value(attributes[k], got[k]) for k in attributes):
            problems.append(f"node {n}: {attributes!r} != saved {got!r}")
    if not directed:
        edges = [(tuple(sorted(ends)), d) for ends, d in edges]
        saved_edges = [(tuple(sorted(ends)), d) for ends, d in saved_edges]

    def key(edge):
        ends, d = edge
        return ends, sorted((k, repr(x)) for k, x in d.items() if not k.startswith("view"))

    if sorted(map(key, edges)) != sorted(map(key, saved_edges)):
        problems.append(f"edges {sorted(map(key, edges))} != saved {sorted(map(key, saved_edges))}")
    for problem in problems:
        print(f"{name}: {problem}")
    return not problems


def main():
    viewer, folder = sys.argv[1], sys.argv[2]
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, read in FIXTURES:
            if read is None:
                continue
            path = os.path.join(folder, name)
            out = os.path.join(scratch, os.path.basename(name) + ".graphml")
            run = subprocess.run([viewer, path, "--save", out], capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{name}: the viewer could not save it: {run.stderr}")
                failed += 1
                continue
            saved = nx.read_graphml(out, force_multigraph=True)
            if not compare(name, read(path), from_networkx(saved)):
                failed += 1
            else:
                print(f"{name}: the same graph")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
