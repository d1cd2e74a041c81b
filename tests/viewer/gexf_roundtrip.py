#!/usr/bin/python3
"""Saves each GEXF fixture with `ormel-viewer --save` as GEXF and as GraphML
and reads the original and both saves with NetworkX (read_gexf, read_graphml):
each must give the same node ids, the same edges as many times (their ids
included), the same direction, and the same attributes with the same values
and Python types, the attribute defaults too. The GraphML save keeps what
GraphML has no place for (start/end, spells, timed values, parents) as text
in the properties the viewer's GEXF reader names; those are turned back into
NetworkX's values here with the types of the original file. viz data of the
original must be in the GEXF save as it was (a colour's alpha to the 1/255
that the viewer holds); the viewer's own drawing keys (view...) and what
NetworkX does not read (kind, shape) are left out. The graph's own
attributes that both formats have a place for (name, start, end, and
GEXF's mode between GEXF files) must be the same too.

    gexf_roundtrip.py VIEWER GEXF_FIXTURES_FOLDER

NetworkX's GraphML fixtures of the folder above are saved as GEXF too, and
read_gexf of the save must give what read_graphml gives of the original.
"""
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import networkx as nx

FIXTURES = [
    "networkx.gexf",
    "networkx-dynamic.gexf",
    "networkx-karate-viz.gexf",
    "networkx-double-time.gexf",
    "gephi-viz.gexf",
    "gephi-1.3.gexf",
    "networkx-nodes-only.gexf",
]

# GraphML files written by NetworkX, saved as GEXF: read_gexf of the save
# must give what read_graphml gives of the original.
GRAPHML = [
    "networkx.graphml",
    "networkx-florentine.graphml",
    "networkx-lesmiserables.graphml",
    "networkx-blockmodel.graphml",
    "networkx-karate.graphml",
    "networkx-nodes-only.graphml",
]

# Broken files: the viewer exits with 1 and says FILE:LINE: GEXF: what is wrong.
BROKEN = [
    ("bad-undeclared-attribute.gexf", 7, "node 'a' has a value for the node attribute 'age', which the file does not declare"),
    ("bad-unknown-node.gexf", 8, "edge '0' goes to the node 'b', which the file does not declare"),
]

PYTHON_TYPES = {"integer": int, "long": int, "float": float, "double": float,
                "boolean": bool, "string": str, "liststring": str, "anyURI": str,
                "date": str, "dateTime": str}
BOOLEANS = {"true": True, "false": False, "True": True, "False": False, "1": True, "0": False}


def local(tag):
    return tag.rsplit("}", 1)[-1]


def file_types(path):
    """The time type of the file, and the type of each attribute title per class."""
    root = ElementTree.parse(path).getroot()
    timeformat = "double"
    titles = {"node": {}, "edge": {}}
    for e in root.iter():
        if local(e.tag) == "graph":
            timeformat = e.get("timeformat", "double")
        if local(e.tag) == "attributes":
            for a in e:
                if local(a.tag) == "attribute":
                    titles[e.get("class")][a.get("title")] = a.get("type", "string")
    time_type = PYTHON_TYPES.get("string" if timeformat == "date" else timeformat, str)
    return time_type, titles


def typed(text, gexf_type):
    if gexf_type == "boolean":
        return BOOLEANS[text]
    return PYTHON_TYPES.get(gexf_type, str)(text)


def split_escaped(text):
    parts, current, i = [], "", 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            current += text[i + 1]
            i += 2
            continue
        if text[i] == ";":
            parts.append(current)
            current = ""
        else:
            current += text[i]
        i += 1
    parts.append(current)
    return parts


def bounds(interval, time_type):
    inner = interval[1:-1]
    start, end = inner.split(",")
    return (time_type(start) if start else None, time_type(end) if end else None)


def from_graphml(data, kind, time_type, titles):
    """NetworkX's GEXF view of the attributes of one element of the GraphML save."""
    out = {}
    for k, v in data.items():
        if k.startswith("view") or k in ("gexf:kind", "gexf:shape"):
            continue
        if k == "gexf:interval":
            start, end = bounds(v, time_type)
            if start is not None:
                out["start"] = start
            if end is not None:
                out["end"] = end
        elif k == "gexf:spells":
            out["spells"] = [bounds(s, time_type) for s in v.split(";")]
        elif k == "gexf:parents":
            out["parents"] = v.split(";")
        elif k.endswith("@spells"):
            title = k[: -len("@spells")]
            values = []
            for entry in split_escaped(v):
                interval, value = entry.split("=", 1)
                start, end = bounds(interval, time_type)
                values.append((typed(value, titles[kind].get(title, "string")), start, end))
            out[title] = values
        else:
            out[k] = v
    return out


def view(g, convert=None):
    nodes = {}
    for n, d in g.nodes(data=True):
        d = dict(d)
        if convert:
            d = convert(d, "node")
        nodes[n] = d
    edges = []
    if g.is_multigraph():
        items = g.edges(keys=True, data=True)
    else:
        items = ((u, v, None, d) for u, v, d in g.edges(data=True))
    for u, v, k, d in items:
        d = dict(d)
        # The edge's id: NetworkX makes it the key of a multigraph, or an
        # "id" attribute; read_gexf takes a networkx_key attribute for the
        # key, read_graphml keeps it as an attribute.
        d.pop("networkx_key", None)
        edge_id = d.pop("id", k)
        if convert:
            d = convert(d, "edge")
        d["id"] = None if edge_id is None else str(edge_id)
        ends = (u, v) if g.is_directed() else tuple(sorted((u, v)))
        edges.append((ends, d))
    defaults = tuple({k: v for k, v in g.graph.get(which, {}).items() if not k.startswith("view")}
                     for which in ("node_default", "edge_default"))
    own = {k: v for k, v in g.graph.items() if k not in ("node_default", "edge_default")}
    return g.is_directed(), nodes, edges, defaults, own


def same(a, b, path=""):
    """Where a and b differ, or None; floats exact, viz by the viewer's precision."""
    if path.endswith("viz"):
        return same_viz(a, b)
    if isinstance(a, dict) and isinstance(b, dict):
        for k in a:
            if k not in b:
                return "%s: %s missing" % (path, k)
            problem = same(a[k], b[k], k)
            if problem:
                return "%s: %s" % (path, problem)
        extra = [k for k in b if k not in a and k != "viz"]
        return "%s: %s added" % (path, extra) if extra else None
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        if len(a) != len(b):
            return "%s: %r against %r" % (path, a, b)
        for x, y in zip(a, b):
            problem = same(x, y, path)
            if problem:
                return problem
        return None
    if type(a) is not type(b) or a != b:
        return "%s is %r against %r" % (path, a, b)
    return None


def same_viz(a, b):
    for k, v in a.items():
        if k not in b:
            return "viz %s missing" % k
        w = b[k]
        if k == "shape":
            if v != w:
                return "viz shape %r against %r" % (v, w)
        elif k == "color":
            if any(v[c] != w[c] for c in "rgb") or abs(v.get("a", 1) - w.get("a", 1)) > 0.5 / 255 + 1e-9:
                return "viz color %r against %r" % (v, w)
        elif k == "position":
            if any(not math.isclose(v[c], w[c], rel_tol=1e-6, abs_tol=1e-30) for c in "xyz"):
                return "viz position %r against %r" % (v, w)
        elif k in ("size", "thickness"):
            if not math.isclose(v, w, rel_tol=1e-6):
                return "viz %s %r against %r" % (k, v, w)
    return None


def difference(original, saved, graph_keys):
    """graph_keys: the graph's attributes compared."""
    directed, nodes, edges, defaults, own = original
    s_directed, s_nodes, s_edges, s_defaults, s_own = saved
    if directed != s_directed:
        return "directed %s against %s" % (directed, s_directed)
    own = {k: v for k, v in own.items() if k in graph_keys}
    s_own = {k: v for k, v in s_own.items() if k in graph_keys}
    if own != s_own:
        return "the graph's attributes %r against %r" % (own, s_own)
    if sorted(nodes) != sorted(s_nodes):
        return "node ids %s against %s" % (sorted(nodes)[:10], sorted(s_nodes)[:10])
    for n in nodes:
        problem = same(nodes[n], s_nodes[n], "node %r" % n)
        if problem:
            return problem
    if len(edges) != len(s_edges):
        return "%d edges against %d" % (len(edges), len(s_edges))
    key = lambda e: (repr(e[0]), repr(e[1].get("id")))
    for a, b in zip(sorted(edges, key=key), sorted(s_edges, key=key)):
        if a[0] != b[0]:
            return "edge %r against %r" % (a[0], b[0])
        problem = same(a[1], b[1], "edge %r" % (a[0],))
        if problem:
            return problem
    for which, a, b in (("node", defaults[0], s_defaults[0]), ("edge", defaults[1], s_defaults[1])):
        if a != b or any(type(a[k]) is not type(b[k]) for k in a):
            return "%s defaults %r against %r" % (which, a, b)
    return None


def main():
    viewer, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name in FIXTURES:
            path = os.path.join(fixtures, name)
            time_type, titles = file_types(path)
            original = view(nx.read_gexf(readable(path, folder)))
            # Labels NetworkX sets to None where the file gives none.
            for d in original[1].values():
                if d.get("label") is None:
                    d.pop("label", None)
            for suffix in ("gexf", "graphml"):
                saved = os.path.join(folder, "%s.saved.%s" % (name, suffix))
                run = subprocess.run([viewer, "--save", saved, path], capture_output=True, text=True)
                if run.returncode != 0:
                    print("FAIL %s as %s: the save failed (%d): %s" % (name, suffix, run.returncode, run.stderr))
                    failures += 1
                    continue
                if suffix == "gexf":
                    back = view(nx.read_gexf(saved))
                    for d in back[1].values():
                        if d.get("label") is None:
                            d.pop("label", None)
                else:
                    g = nx.read_graphml(saved)
                    convert = lambda d, kind: from_graphml(d, kind, time_type, titles)
                    back = view(g, convert)
                    # GraphML holds no viz: the original's is left out.
                    no_viz = (original[0], {n: {k: v for k, v in d.items() if k != "viz"}
                                            for n, d in original[1].items()},
                              [(e, {k: v for k, v in d.items() if k != "viz"}) for e, d in original[2]],
                              ({k: v for k, v in original[3][0].items()},
                               {k: v for k, v in original[3][1].items()}),
                              original[4])
                    problem = difference(no_viz, back, ("name", "start", "end"))
                    report(name, suffix, problem)
                    failures += bool(problem)
                    continue
                problem = difference(original, back, ("name", "start", "end", "mode"))
                report(name, suffix, problem)
                failures += bool(problem)
        for name in GRAPHML:
            path = os.path.join(fixtures, os.pardir, name)
            saved = os.path.join(folder, name + ".saved.gexf")
            run = subprocess.run([viewer, "--save", saved, path], capture_output=True, text=True)
            if run.returncode != 0:
                print("FAIL %s as gexf: the save failed (%d): %s" % (name, run.returncode, run.stderr))
                failures += 1
                continue
            original = view(nx.read_graphml(path))
            back = view(nx.read_gexf(saved))
            for d in back[1].values():
                if d.get("label") is None:
                    d.pop("label", None)
            problem = difference(original, back, ("name",))
            report(name, "gexf", problem)
            failures += bool(problem)
        for name, line, says in BROKEN:
            path = os.path.join(fixtures, name)
            run = subprocess.run([viewer, "--save", os.path.join(folder, "never.graphml"), path],
                                 capture_output=True, text=True)
            expected = "%s:%d: GEXF: %s" % (path, line, says)
            if run.returncode != 1 or expected not in run.stderr:
                print("FAIL %s: exit %d, %s" % (name, run.returncode, run.stderr.strip()))
                failures += 1
            else:
                print("PASS %s: refused" % name)
    return 1 if failures else 0


def readable(path, folder):
    """The file, or for a GEXF 1.3 one, which NetworkX before 3.0 does not
    read, a copy in the 1.2 namespace (the fixtures use what both hold)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "http://gexf.net/1.3" not in text:
        return path
    copy = os.path.join(folder, os.path.basename(path) + ".as-1.2.gexf")
    with open(copy, "w", encoding="utf-8") as f:
        f.write(text.replace("http://gexf.net/1.3", "http://www.gexf.net/1.2draft").replace('version="1.3"', 'version="1.2"'))
    return copy


def report(name, suffix, problem):
    if problem:
        print("FAIL %s as %s: %s" % (name, suffix, problem))
    else:
        print("PASS %s as %s" % (name, suffix))


if __name__ == "__main__":
    sys.exit(main())
