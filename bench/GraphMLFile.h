#pragma once

#include <QString>

// A GraphML file of `nodes` nodes and twice as many edges, as NetworkX writes
// one: positions x and y and a double "weight" on every node, a "weight" on
// every edge; each node i joined to i + 1 and to a node drawn from i. Written
// once into the build folder (build/bench/data) and kept. Its path, or an
// empty string when it cannot be written.
QString benchGraphMLFile(unsigned nodes);
