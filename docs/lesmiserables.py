#!/usr/bin/env python3
"""Writes Les Miserables (NetworkX's co-appearance graph) as GraphML for the
viewer, for the README's picture of a real graph animated.

Every node gets its character's name as `label`, its community (Louvain,
seed 1) as `group`, its degree as the double `degree` (for `--metric
degree`), and, as `viewTexture`, one animated sheet of the default texture
folder per group, written relative to the output file. The layout is the
viewer's own, since the file carries no positions.

    python3 docs/lesmiserables.py build/lesmiserables.graphml
"""

import os
import sys

import networkx as nx

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEXTURES = os.path.join(ROOT, "viewer", "textures")
# One sheet per group, in turn: a pulse and a spinner by turns, each group
# in a colour of its own.
COLOURS = ("red", "orange", "green", "blue", "purple")
SHEETS = [("node_pulse_%s_h10.png" if i % 2 == 0 else "node_spinner_%s_v12.png") % colour
          for i, colour in enumerate(COLOURS * 2)]


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} OUTPUT.graphml")
    out = os.path.abspath(sys.argv[1])
    g = nx.les_miserables_graph()
    communities = nx.community.louvain_communities(g, seed=1)
    # Largest community first, so that the first colours go to the most nodes.
    communities.sort(key=lambda c: (-len(c), min(c)))
    folder = os.path.relpath(TEXTURES, os.path.dirname(out))
    for group, members in enumerate(communities):
        for name in members:
            g.nodes[name]["label"] = name
            g.nodes[name]["group"] = group
            g.nodes[name]["viewTexture"] = os.path.join(folder, SHEETS[group % len(SHEETS)])
    for name, degree in g.degree():
        g.nodes[name]["degree"] = float(degree)
    nx.write_graphml(g, out)
    print(f"{out}: {g.number_of_nodes()} nodes, {g.number_of_edges()} edges, "
          f"{len(communities)} groups")


if __name__ == "__main__":
    main()
