"""Graphs from NetworkX and igraph into the viewer's graph and back."""

import math

import igraph as ig
import networkx as nx
import pytest

import ormel


def typed(value):
    # 1, 1.0 and True are equal in Python: the type is compared too.
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, tuple(typed(v) for v in value))
    return (type(value).__name__, value)


def typed_attributes(attributes):
    return {k: typed(v) for k, v in attributes.items()}


def described(G):
    """Everything to compare of a NetworkX graph, with the value types."""
    nodes = [(n, typed_attributes(d)) for n, d in G.nodes(data=True)]
    if G.is_multigraph():
        edges = G.edges(keys=True, data=True)
        edges = [(frozenset((u, v)) if not G.is_directed() else (u, v), typed(k), typed_attributes(d))
                 for u, v, k, d in edges]
    else:
        edges = [(frozenset((u, v)) if not G.is_directed() else (u, v), typed_attributes(d))
                 for u, v, d in G.edges(data=True)]
    return {
        "class": type(G).__name__,
        "nodes": nodes,
        "edges": sorted(edges, key=repr),
        "graph": typed_attributes(G.graph),
    }


def self_loops_and_keys():
    G = nx.MultiDiGraph(title="loops")
    G.add_edge("a", "a", weight=1.5)
    G.add_edge("a", "a", weight=2.5)
    G.add_edge("a", "b", key="first", kind="x")
    G.add_edge("a", "b", key="second", kind="y")
    G.add_edge("b", "a", key=7)
    G.add_node("lonely")
    return G


def mixed_types():
    G = nx.Graph()
    # One attribute holding int, float, bool and str values, one on some
    # nodes only, a bool-only and a str that reads as a number.
    G.add_node(0, mixed=3, flag=True, text="12")
    G.add_node(1, mixed=2.5, flag=False, text="x", only_here=-7)
    G.add_node(2, mixed=True, flag=True, text="")
    G.add_node(3, mixed="three", flag=False, text="3.0")
    G.add_node(4, mixed=-(2 ** 53), big=0.1 + 0.2, tiny=5e-324, flag=True, text="é \u2603")
    G.add_edge(0, 1, weight=1, label="one")
    G.add_edge(1, 2, weight=1.0, label=2)
    G.add_edge(2, 3, weight=False)
    G.add_edge(3, 4)
    G.graph["made"] = "by hand"
    return G


def positioned():
    G = nx.path_graph(4)
    for n in G:
        G.nodes[n]["pos"] = (n * 0.1, 1 / 3 + n)
    return G


@pytest.mark.parametrize("make", [
    nx.karate_club_graph,
    nx.les_miserables_graph,
    nx.florentine_families_graph,
    self_loops_and_keys,
    mixed_types,
    positioned,
], ids=lambda make: make.__name__)
def test_networkx_round_trip_keeps_everything(make):
    G = make()
    H = ormel.Graph.from_networkx(G).to_networkx()
    assert described(H) == described(G)


def test_position_containers_come_back_as_given():
    G = nx.Graph()
    G.add_node("a", pos=[0.125, -2.0, 7.0])
    G.add_node("b", pos=[1.0, 2.0, 3.0])
    H = ormel.Graph.from_networkx(G).to_networkx()
    assert described(H) == described(G)


def test_other_values_are_kept_as_their_text_with_a_warning():
    G = nx.Graph()
    G.add_node(0, tags=["a", "b"], big=2 ** 60)
    G.add_node(1, tags=("c",))
    with pytest.warns(UserWarning) as caught:
        graph = ormel.Graph.from_networkx(G)
    messages = sorted(str(w.message) for w in caught)
    assert messages == [
        "node attribute 'big': 1 value of type int beyond 2**53 kept as its text",
        "node attribute 'tags': 1 value of type list kept as its text",
        "node attribute 'tags': 1 value of type tuple kept as its text",
    ]
    H = graph.to_networkx()
    assert H.nodes[0] == {"tags": "['a', 'b']", "big": str(2 ** 60)}
    assert H.nodes[1] == {"tags": "('c',)"}


def test_numpy_numbers_are_numbers():
    numpy = pytest.importorskip("numpy")
    G = nx.Graph()
    G.add_node(0, i=numpy.int64(5), f=numpy.float32(0.5), b=numpy.bool_(True))
    H = ormel.Graph.from_networkx(G).to_networkx()
    assert typed_attributes(H.nodes[0]) == {"i": ("int", 5), "f": ("float", 0.5), "b": ("bool", True)}


def test_directedness_and_counts():
    G = nx.gnp_random_graph(30, 0.2, seed=4, directed=True)
    graph = ormel.Graph.from_networkx(G)
    assert (graph.directed, graph.number_of_nodes(), graph.number_of_edges()) == (True, 30, G.number_of_edges())
    assert not ormel.Graph.from_networkx(G.to_undirected()).directed


def test_positions_from_a_dict_argument():
    G = nx.path_graph(3)
    pos = {0: (0.0, 0.0), 1: (1.0, 0.5), 2: (2.0, 0.0)}
    graph = ormel.Graph.from_networkx(G, pos=pos)
    assert [graph._data.position(i) for i in range(3)] == [[0.0, 0.0], [1.0, 0.5], [2.0, 0.0]]
    # The argument draws them; the graph's own attributes stay as they were.
    assert described(graph.to_networkx()) == described(G)


def graph(nodes, edges=()):
    G = nx.Graph()
    G.add_nodes_from(nodes)
    G.add_edges_from(edges)
    return G


@pytest.mark.parametrize("G, message", [
    (graph([1, "1"]), "two nodes have the text '1'"),
    (graph([0, 1], [(0, 1, {"viewColor": "#ff0000"})]), "edge attribute 'viewColor' is named as the viewer's own"),
    (graph([(0, {"x": "left"}), (1, {"x": 2})]), "node attribute 'x' holds text"),
    (graph([(0, {"pos": (0, 0)}), 1]), "node 1 has no 'pos' while others have one"),
    (graph([(0, {"pos": (0, 0, 0, 0)})]), "has 4 coordinates"),
    (graph([(0, {"pos": (math.inf, 0)})]), "beyond what a position can be"),
    (graph([(0, {"pos": "ab"})]), "the position of node 0 is 'ab', not a sequence of two or three numbers"),
    (graph([(0, {"pos": (1, "b")})]), "the position of node 0 holds 'b', which is no number"),
], ids=["same text", "view name", "text under x", "some positions", "four coordinates", "infinite position",
        "text position", "text coordinate"])
def test_graphs_the_viewer_cannot_take_are_refused(G, message):
    with pytest.raises(ValueError, match=message):
        # Refused as it is converted, or as the viewer builds its graph.
        ormel.Graph.from_networkx(G).to_networkx()


def igraph_fixture():
    g = ig.Graph(n=4, edges=[(0, 1), (1, 2), (1, 2), (3, 3)], directed=True)
    g.vs["name"] = ["a", "b", "c", "d"]
    g.vs["count"] = [1, 2, None, 4]
    g.vs["share"] = [0.5, 1.5, 2.5, None]
    g.vs["flag"] = [True, False, True, False]
    g.es["weight"] = [1.0, 2.0, 3.0, 4.0]
    g.es["kind"] = ["x", None, "z", "loop"]
    g["title"] = "igraph fixture"
    return g


def described_igraph(g):
    return {
        "directed": g.is_directed(),
        "edges": g.get_edgelist(),
        "vertices": {name: [typed(v) for v in g.vs[name]] for name in g.vs.attributes()},
        "edge attributes": {name: [typed(v) for v in g.es[name]] for name in g.es.attributes()},
        "graph": {name: g[name] for name in g.attributes()},
    }


def test_igraph_round_trip_keeps_everything():
    g = igraph_fixture()
    assert described_igraph(ormel.Graph.from_igraph(g).to_igraph()) == described_igraph(g)


def test_igraph_to_networkx_matches_networkx_own_conversion():
    g = igraph_fixture()
    mine = ormel.Graph.from_igraph(g).to_networkx()
    # igraph's own conversion names the nodes by index as well and keeps
    # missing values out, as a NetworkX graph has them.
    theirs = g.to_networkx()
    for n in theirs.nodes:
        theirs.nodes[n].pop("_igraph_index", None)
        for key in [k for k, v in theirs.nodes[n].items() if v is None]:
            del theirs.nodes[n][key]
    for _, _, d in theirs.edges(data=True):
        d.pop("_igraph_index", None)
        for key in [k for k, v in d.items() if v is None]:
            del d[key]
    assert [(n, typed_attributes(d)) for n, d in mine.nodes(data=True)] == \
        [(n, typed_attributes(d)) for n, d in theirs.nodes(data=True)]
    assert sorted(map(repr, mine.edges(data=True))) == sorted(map(repr, theirs.edges(data=True)))
