// Node sizing of a drawing whose file gave no sizes (DrawingSizes, the step
// that follows reading or laying out a graph), on positions as files bring
// them:
//   Sizing/OnePoint/N     every node at the origin, as a file that declares
//                         x and y keys but gives no values puts them
//   Sizing/Duplicates/N   random positions snapped to a lattice of N / 100
//                         places: about a hundred nodes share each place
//   Sizing/Cluster/N      half the nodes at one point, the other half random
//                         in the unit square and a few of them squeezed into
//                         a tiny square around that point
//   Sizing/Distinct/N     N random positions in the unit square, all distinct
// Figures per iteration; per_element divides by the node count.

#include <cmath>
#include <string>
#include <vector>

#include <QPointF>

#include <benchmark/benchmark.h>

#include "DrawingSizes.h"
#include "StableRandom.h"

namespace {

using omx::viewer::DrawingSizes;

enum class Shape { OnePoint, Duplicates, Cluster, Distinct };

const char* shapeName(Shape shape) {
  switch (shape) {
  case Shape::OnePoint: return "OnePoint";
  case Shape::Duplicates: return "Duplicates";
  case Shape::Cluster: return "Cluster";
  case Shape::Distinct: return "Distinct";
  }
  return "";
}

std::vector<QPointF> positionsOf(Shape shape, unsigned count) {
  std::vector<QPointF> positions;
  positions.reserve(count);
  const auto random = [](unsigned i) { return QPointF(stableUnit(2ull * i), stableUnit(2ull * i + 1)); };
  const double side = std::ceil(std::sqrt(count / 100.0));
  for (unsigned i = 0; i < count; ++i) {
    switch (shape) {
    case Shape::OnePoint: positions.emplace_back(0.0, 0.0); break;
    case Shape::Duplicates: {
      const QPointF p = random(i);
      positions.emplace_back(std::floor(p.x() * side) / side, std::floor(p.y() * side) / side);
      break;
    }
    case Shape::Cluster:
      if (i % 2 == 0)
        positions.emplace_back(0.5, 0.5);
      else if (i % 20 == 1)
        positions.push_back(QPointF(0.5, 0.5) + random(i) * 1e-9);
      else
        positions.push_back(random(i));
      break;
    case Shape::Distinct: positions.push_back(random(i)); break;
    }
  }
  return positions;
}

void Sizing(benchmark::State& state, Shape shape, unsigned count) {
  const std::vector<QPointF> positions = positionsOf(shape, count);
  for (auto _ : state) {
    const DrawingSizes::Sizes sizes = DrawingSizes::forPositions(positions);
    benchmark::DoNotOptimize(sizes);
  }
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

} // namespace

void registerSizingBenchmarks() {
  const auto add = [](Shape shape, unsigned count) {
    const std::string name = std::string("Sizing/") + shapeName(shape) + "/" + std::to_string(count);
    benchmark::RegisterBenchmark(name.c_str(), Sizing, shape, count)->Unit(benchmark::kMillisecond);
  };
  add(Shape::OnePoint, 100000);
  add(Shape::Duplicates, 100000);
  add(Shape::Cluster, 100000);
  add(Shape::Distinct, 100000);
  add(Shape::Distinct, 1000000);
}
