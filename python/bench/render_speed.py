#!/usr/bin/python3
"""How long ormel.render takes next to the viewer's --export, on one graph.

A random geometric graph (positions as its "pos" attribute) is rendered to
a 4 s MP4 at 1280x720 both ways, in turns: by ormel.render in a new
interpreter (from the NetworkX graph: the conversion and the start of the
module's Qt thread count), and by ormel-viewer --export on the same graph
saved as GraphML (x and y attributes; reading the file counts). Prints each
run's wall time and the medians.

    PYTHONPATH=build/python python3 python/bench/render_speed.py build/bin/ormel-viewer [nodes] [rounds]
"""

import math
import os
import pickle
import statistics
import subprocess
import sys
import tempfile
import time

import networkx as nx

RENDER = """
import pickle, sys, time
import ormel
with open(sys.argv[1], "rb") as file:
    G = pickle.load(file)
started = time.monotonic()
ormel.render(G, sys.argv[2], seconds=4, size=(1280, 720))
print(time.monotonic() - started)
"""


def main():
    viewer = sys.argv[1]
    nodes = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    folder = tempfile.mkdtemp(prefix="ormel-render-speed-")
    # About ten neighbours a node.
    G = nx.random_geometric_graph(nodes, math.sqrt(10 / (math.pi * nodes)), seed=1)
    saved = G.copy()
    for n, (x, y) in nx.get_node_attributes(G, "pos").items():
        saved.nodes[n]["x"], saved.nodes[n]["y"] = x, y
        del saved.nodes[n]["pos"]
    graphml = os.path.join(folder, "graph.graphml")
    nx.write_graphml(saved, graphml)
    pickled = os.path.join(folder, "graph.pickle")
    with open(pickled, "wb") as file:
        pickle.dump(G, file)
    print("{} nodes, {} edges; load {}".format(G.number_of_nodes(), G.number_of_edges(), os.getloadavg()))
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    times = {"viewer --export": [], "ormel.render": []}
    for round in range(rounds):
        started = time.monotonic()
        subprocess.run([viewer, graphml, "--size", "1280x720", "--seconds", "4", "--export",
                        os.path.join(folder, "viewer.mp4")], env=environment, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times["viewer --export"].append(time.monotonic() - started)
        done = subprocess.run([sys.executable, "-c", RENDER, pickled, os.path.join(folder, "python.mp4")],
                              env=environment, check=True, capture_output=True, text=True)
        times["ormel.render"].append(float(done.stdout.split()[-1]))
        print("round {}: viewer {:.2f} s, ormel.render {:.2f} s; load {}".format(
            round + 1, times["viewer --export"][-1], times["ormel.render"][-1], os.getloadavg()[0]))
    viewer_median = statistics.median(times["viewer --export"])
    python_median = statistics.median(times["ormel.render"])
    print("median: viewer --export {:.2f} s, ormel.render {:.2f} s, ratio {:.2f}".format(
        viewer_median, python_median, python_median / viewer_median))
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)


if __name__ == "__main__":
    main()
