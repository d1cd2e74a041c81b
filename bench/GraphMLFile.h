#pragma once

#include <QString>

// A GraphML file of `nodes` nodes and twice as many edges, as NetworkX writes
// one: positions x and y and a double "weight" on every node, a "weight" on
// every edge; each node i joined to i + 1 and to a node drawn from i. Written
// once into the build folder (build/bench/data) and kept. Its path, or an
// empty string when it cannot be written.
QString benchGraphMLFile(unsigned nodes);

// A GraphML file that declares `keys` keys, each with a default, half of
// them for nodes and half for edges, the two keys of a pair sharing their
// name as NetworkX declares an attribute of both; a few nodes and edges
// give each key a value. Kept in the same folder.
QString benchGraphMLKeysFile(unsigned keys);
