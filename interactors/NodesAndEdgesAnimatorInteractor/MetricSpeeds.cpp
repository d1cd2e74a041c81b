#include "MetricSpeeds.h"

#include <climits>
#include <cmath>
#include <cfloat>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>

namespace {

// The frame value of a running position: truncated toward zero, with the
// cases an int cannot hold made defined (non-finite gives 0, the rest clamps).
int frameValue(float position) {
  if (!std::isfinite(position))
    return 0;
  if (position >= 2147483648.0f)
    return INT_MAX;
  if (position < -2147483648.0f)
    return INT_MIN;
  return static_cast<int>(position);
}

// One step of count entries: each running position falls by its factor
// times step, and values gets its frameValue. Four at a time with SSE2, in
// the same single-precision operations (a product, then a difference) and
// with the same results, the out-of-range cases included.
void stepPositions(const float* factors, float* positions, int* values, std::size_t count,
                   float step) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 steps = _mm_set1_ps(step);
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largestFinite = _mm_set1_ps(FLT_MAX);
  const __m128 intLimit = _mm_set1_ps(2147483648.0f);
  for (; i + 4 <= count; i += 4) {
    const __m128 position =
        _mm_sub_ps(_mm_loadu_ps(positions + i), _mm_mul_ps(_mm_loadu_ps(factors + i), steps));
    _mm_storeu_ps(positions + i, position);
    // NaN and infinities become 0; the conversion gives INT_MIN for every
    // value out of the int range, which the flip turns into INT_MAX for
    // those at 2^31 or above.
    const __m128 finite =
        _mm_and_ps(position, _mm_cmple_ps(_mm_and_ps(position, magnitudeMask), largestFinite));
    const __m128i truncated = _mm_cvttps_epi32(finite);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(finite, intLimit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), _mm_xor_si128(truncated, high));
  }
#endif
  for (; i < count; ++i) {
    positions[i] -= factors[i] * step;
    values[i] = frameValue(positions[i]);
  }
}

// A double rounded to the nearest float; beyond the float range it becomes
// the infinity of its sign rather than an undefined conversion.
float toFloat(double v) {
  if (v > static_cast<double>(FLT_MAX))
    return INFINITY;
  if (v < -static_cast<double>(FLT_MAX))
    return -INFINITY;
  return static_cast<float>(v);
}

// Where the metric lies between lo and hi, scaled to [0.1, 1.0]. Evaluated in
// double in exactly this order, and only then rounded to float.
float speedFactor(double v, double lo, double hi) {
  return toFloat(((v - lo) / (hi - lo)) * 0.9 + 0.1);
}

void setValue(omx::IntegerProperty& property, omx::node n, int v) { property.setNodeValue(n, v); }
void setValue(omx::IntegerProperty& property, omx::edge e, int v) { property.setEdgeValue(e, v); }

template <typename Fill>
void setConsecutiveValues(omx::IntegerProperty& property, omx::node first, std::size_t count,
                          Fill&& fill) {
  property.setConsecutiveNodeValues(first, count, fill);
}
template <typename Fill>
void setConsecutiveValues(omx::IntegerProperty& property, omx::edge first, std::size_t count,
                          Fill&& fill) {
  property.setConsecutiveEdgeValues(first, count, fill);
}

// The graph's double property of that name, without adding one: null for the
// empty name, a name the graph lacks and a property of another type.
const omx::DoubleProperty* metricNamed(const omx::Graph& graph, const std::string& name) {
  if (name.empty())
    return nullptr;
  return dynamic_cast<const omx::DoubleProperty*>(graph.getProperty(name));
}

} // namespace

template <typename Element>
void MetricSpeeds<Element>::clear() {
  factors_.clear();
  positions_.clear();
  ids_.clear();
  first_ = 0;
}

template <typename Element>
void MetricSpeeds<Element>::reserve(std::size_t count) {
  factors_.reserve(count);
  positions_.reserve(count);
}

template <typename Element>
void MetricSpeeds<Element>::append(Element e, float factor) {
  if (empty()) {
    first_ = e.id;
  } else if (ids_.empty() && e.id != first_ + size()) {
    ids_.reserve(factors_.capacity());
    for (std::size_t i = 0; i < size(); ++i)
      ids_.push_back(Element(static_cast<unsigned>(first_ + i)));
  }
  if (!ids_.empty())
    ids_.push_back(e);
  factors_.push_back(factor);
  positions_.push_back(0.0f);
}

template <typename Element>
void MetricSpeeds<Element>::advance(float step, omx::IntegerProperty& property) {
  const std::size_t count = size();
  if (count == 0)
    return;
  const float* factors = factors_.data();
  float* positions = positions_.data();
  if (consecutive()) {
    setConsecutiveValues(property, first(), count, [&](int* values, std::size_t run) {
      stepPositions(factors, positions, values, run, step);
    });
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    positions[i] -= factors[i] * step;
    setValue(property, element(i), frameValue(positions[i]));
  }
}

template class MetricSpeeds<omx::node>;
template class MetricSpeeds<omx::edge>;

void rebuildMetricSpeeds(const omx::Graph& graph, const std::string& nodesMetric,
                         const std::string& edgesMetric, bool useDifference,
                         MetricSpeeds<omx::node>& nodes, MetricSpeeds<omx::edge>& edges) {
  nodes.clear();
  edges.clear();
  // Looked up in this order, the nodes' metric first, even when the edges'
  // is not needed.
  const omx::DoubleProperty* nodesProperty = metricNamed(graph, nodesMetric);
  const omx::DoubleProperty* edgesProperty = metricNamed(graph, edgesMetric);

  double nodesMin = 0.0;
  double nodesMax = 0.0;
  if (nodesProperty) {
    nodesMin = nodesProperty->getNodeMin();
    nodesMax = nodesProperty->getNodeMax();
  }
  double edgesMin = 0.0;
  double edgesMax = 0.0;
  if (useDifference) {
    edgesMax = nodesMax - nodesMin;
  } else if (edgesProperty) {
    edgesMin = edgesProperty->getEdgeMin();
    edgesMax = edgesProperty->getEdgeMax();
  }

  nodes.reserve(graph.numberOfNodes());
  const std::unique_ptr<omx::Iterator<omx::node>> nodeIterator(graph.getNodeIterator());
  while (nodeIterator->hasNext()) {
    const omx::node n = nodeIterator->next();
    float factor = 1.0f;
    if (nodesProperty && nodesMin != nodesMax)
      factor = speedFactor(nodesProperty->getNodeValue(n), nodesMin, nodesMax);
    nodes.append(n, factor);
  }

  const bool edgesHaveMetric = useDifference ? nodesProperty != nullptr : edgesProperty != nullptr;
  edges.reserve(graph.numberOfEdges());
  const std::unique_ptr<omx::Iterator<omx::edge>> edgeIterator(graph.getEdgeIterator());
  while (edgeIterator->hasNext()) {
    const omx::edge e = edgeIterator->next();
    float factor = 1.0f;
    if (edgesHaveMetric && edgesMin != edgesMax) {
      double metric;
      if (useDifference) {
        const std::pair<omx::node, omx::node>& ends = graph.getEnds(e);
        metric = std::fabs(nodesProperty->getNodeValue(ends.first) -
                           nodesProperty->getNodeValue(ends.second));
      } else {
        metric = edgesProperty->getEdgeValue(e);
      }
      factor = speedFactor(metric, edgesMin, edgesMax);
    }
    edges.append(e, factor);
  }
}
