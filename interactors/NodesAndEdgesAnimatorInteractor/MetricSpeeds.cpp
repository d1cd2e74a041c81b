#include "MetricSpeeds.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QThreadPool>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/internal/ParallelFor.h>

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

omx::Iterator<omx::node>* elementsOf(const omx::Graph& graph, omx::node) { return graph.getNodeIterator(); }
omx::Iterator<omx::edge>* elementsOf(const omx::Graph& graph, omx::edge) { return graph.getEdgeIterator(); }
std::uint64_t elementChanges(const omx::Graph& graph, omx::node) { return graph.nodeChanges(); }
std::uint64_t elementChanges(const omx::Graph& graph, omx::edge) { return graph.edgeChanges(); }

// The graph's double property of that name, without adding one: null for the
// empty name, a name the graph lacks and a property of another type.
const omx::DoubleProperty* metricNamed(const omx::Graph& graph, const std::string& name) {
  if (name.empty())
    return nullptr;
  return dynamic_cast<const omx::DoubleProperty*>(graph.getProperty(name));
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

// speedFactor() of count metrics. Two at a time with SSE2, in the same
// double operations (the division kept: a product by the reciprocal would
// round differently) and the same rounding to float, out-of-range and NaN
// cases included.
void speedFactors(const double* metrics, std::size_t count, double lo, double hi, float* factors) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128d low = _mm_set1_pd(lo);
  const __m128d range = _mm_set1_pd(hi - lo);
  const __m128d scale = _mm_set1_pd(0.9);
  const __m128d offset = _mm_set1_pd(0.1);
  const __m128d largest = _mm_set1_pd(static_cast<double>(FLT_MAX));
  const __m128d smallest = _mm_set1_pd(-static_cast<double>(FLT_MAX));
  const __m128d infinity = _mm_set1_pd(INFINITY);
  const __m128d negativeInfinity = _mm_set1_pd(-INFINITY);
  for (; i + 2 <= count; i += 2) {
    __m128d v = _mm_loadu_pd(metrics + i);
    v = _mm_add_pd(_mm_mul_pd(_mm_div_pd(_mm_sub_pd(v, low), range), scale), offset);
    // Beyond the float range: the infinity of its sign, as toFloat() has it
    // (the conversion alone would round the values just above to FLT_MAX).
    const __m128d above = _mm_cmpgt_pd(v, largest);
    const __m128d below = _mm_cmplt_pd(v, smallest);
    v = _mm_or_pd(_mm_andnot_pd(_mm_or_pd(above, below), v),
                  _mm_or_pd(_mm_and_pd(above, infinity), _mm_and_pd(below, negativeInfinity)));
    _mm_storel_pi(reinterpret_cast<__m64*>(factors + i), _mm_cvtpd_ps(v));
  }
#endif
  for (; i < count; ++i)
    factors[i] = speedFactor(metrics[i], lo, hi);
}

// The first of count values that is 0 or -0, which has to be there.
double firstZero(const double* values, std::size_t count) {
  std::size_t i = 0;
  while (i + 1 < count && values[i] != 0.0)
    ++i;
  return values[i];
}

// The least and greatest metric over a walk of values in ascending id order,
// by the rule of DoubleProperty's bounds: NaN values are left out; the
// property's default when there is no element, NaN when every value is NaN.
// Of values that compare equal the first one stays, as there: that matters
// only between 0 and -0, any other equal values being the same bits.
class Bounds {
public:
  void add(const double* values, std::size_t count) {
    std::size_t i = 0;
    if (!any_) {
      while (i < count && std::isnan(values[i]))
        ++i;
      if (i == count) {
        seen_ = seen_ || count > 0;
        return;
      }
      min_ = max_ = values[i++];
      any_ = true;
    }
    seen_ = true;
    // A NaN compares false, so it changes neither bound.
    double min = min_;
    double max = max_;
#if defined(__SSE2__)
    // Four running bounds of each kind, which keep no order among equal
    // values: a zero bound is taken from the first zero afterwards.
    __m128d mins[2] = {_mm_set1_pd(min), _mm_set1_pd(min)};
    __m128d maxs[2] = {_mm_set1_pd(max), _mm_set1_pd(max)};
    const std::size_t start = i;
    for (; i + 4 <= count; i += 4) {
      const __m128d a = _mm_loadu_pd(values + i);
      const __m128d b = _mm_loadu_pd(values + i + 2);
      // Each lane keeps v < bound ? v : bound, as the scalar rule does.
      mins[0] = _mm_min_pd(a, mins[0]);
      mins[1] = _mm_min_pd(b, mins[1]);
      maxs[0] = _mm_max_pd(a, maxs[0]);
      maxs[1] = _mm_max_pd(b, maxs[1]);
    }
    double lanes[4];
    _mm_storeu_pd(lanes, _mm_min_pd(mins[0], mins[1]));
    double least = lanes[0] < lanes[1] ? lanes[0] : lanes[1];
    _mm_storeu_pd(lanes, _mm_max_pd(maxs[0], maxs[1]));
    double greatest = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    if (least < min)
      min = least == 0.0 ? firstZero(values + start, i - start) : least;
    if (greatest > max)
      max = greatest == 0.0 ? firstZero(values + start, i - start) : greatest;
#endif
    for (; i < count; ++i) {
      const double v = values[i];
      min = v < min ? v : min;
      max = v > max ? v : max;
    }
    min_ = min;
    max_ = max;
  }

  // Takes in the bounds of values that come after this one's.
  void merge(const Bounds& later) {
    seen_ = seen_ || later.seen_;
    if (!later.any_)
      return;
    if (!any_) {
      any_ = true;
      min_ = later.min_;
      max_ = later.max_;
      return;
    }
    min_ = later.min_ < min_ ? later.min_ : min_;
    max_ = later.max_ > max_ ? later.max_ : max_;
  }

  // The bounds found, given the default of the property's values.
  std::pair<double, double> result(double fallback) const {
    if (!seen_)
      return {fallback, fallback};
    if (!any_)
      return {NAN, NAN};
    return {min_, max_};
  }

private:
  bool seen_ = false;
  bool any_ = false;
  double min_ = 0.0;
  double max_ = 0.0;
};

// Metrics are read and turned into factors a block at a time: a block on the
// stack stays in the first-level cache between the two.
constexpr std::size_t BlockSize = 512;

// Entries are worked on in parts of this many (the last one may be longer),
// taken in turn by up to MaxThreads threads. Below two parts a thread costs
// more than it saves; a few threads already draw from memory about as fast
// as it serves. Small parts keep a thread that the system holds back from
// delaying the whole rebuild by much.
constexpr std::size_t PartSize = std::size_t(1) << 15;
constexpr std::size_t MaxThreads = 4;

std::size_t partsOf(std::size_t count) { return std::max<std::size_t>(1, count / PartSize); }

// Runs work(part, begin, end) for each of partsOf(count) consecutive ranges
// of [0, count), on the calling thread and on threads of the global pool,
// and returns when every part is done. A part covers the same range whoever
// does it, so the results do not depend on the threads.
template <typename Work>
void forEachPart(std::size_t count, Work&& work) {
  const std::size_t parts = partsOf(count);
  omx::parallelFor(*QThreadPool::globalInstance(), static_cast<int>(parts), static_cast<int>(MaxThreads),
                   [&](int index, int) {
                     const std::size_t part = static_cast<std::size_t>(index);
                     work(part, part * PartSize, part + 1 == parts ? count : (part + 1) * PartSize);
                   });
}

void getConsecutiveValues(const omx::DoubleProperty& property, omx::node first, std::size_t count,
                          double* values) {
  property.getConsecutiveNodeValues(first, count, values);
}
void getConsecutiveValues(const omx::DoubleProperty& property, omx::edge first, std::size_t count,
                          double* values) {
  property.getConsecutiveEdgeValues(first, count, values);
}

// Calls use(values, index, count) for consecutive blocks of the metric of
// speeds' entries begin to end, in their order: values holds the metric of
// the count entries from index on. Each run of consecutive ids is read in
// bulk.
template <typename Element, typename Use>
void forEachMetricBlock(const omx::DoubleProperty& property, const MetricSpeeds<Element>& speeds,
                        std::size_t begin, std::size_t end, Use&& use) {
  double block[BlockSize];
  std::size_t runStart = begin;
  while (runStart < end) {
    // The run of consecutive ids from runStart, at most a block long.
    const unsigned first = speeds.element(runStart).id;
    std::size_t length = std::min(BlockSize, end - runStart);
    if (!speeds.consecutive()) {
      std::size_t n = 1;
      while (n < length && speeds.element(runStart + n).id == first + n)
        ++n;
      length = n;
    }
    getConsecutiveValues(property, Element(first), length, block);
    use(static_cast<const double*>(block), runStart, length);
    runStart += length;
  }
}

// The bounds of the metric over speeds' elements, a part per thread, then
// put together in the order of the parts.
template <typename Element>
Bounds metricBounds(const omx::DoubleProperty& property, const MetricSpeeds<Element>& speeds) {
  std::vector<Bounds> parts(partsOf(speeds.size()));
  forEachPart(speeds.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
    forEachMetricBlock(property, speeds, begin, end,
                       [&](const double* values, std::size_t, std::size_t n) { parts[part].add(values, n); });
  });
  Bounds bounds;
  for (const Bounds& part : parts)
    bounds.merge(part);
  return bounds;
}

// The bounds of property over graph's elements of one kind: computed here
// from a pass over their values when property belongs to graph, otherwise
// (a property inherited from a graph above) asked of the property.
std::pair<double, double> nodeBounds(const omx::Graph& graph, const omx::DoubleProperty& property,
                                     const MetricSpeeds<omx::node>& nodes) {
  if (property.getGraph() != &graph)
    return {property.getNodeMin(), property.getNodeMax()};
  return metricBounds(property, nodes).result(property.getNodeDefaultValue());
}

std::pair<double, double> edgeBounds(const omx::Graph& graph, const omx::DoubleProperty& property,
                                     const MetricSpeeds<omx::edge>& edges) {
  if (property.getGraph() != &graph)
    return {property.getEdgeMin(), property.getEdgeMax()};
  return metricBounds(property, edges).result(property.getEdgeDefaultValue());
}

// Writes every entry of speeds, a part per thread: position 0, and the
// factors that factors(begin, end, out) writes into out for entries begin
// to end.
template <typename Element, typename Factors>
void writeEntries(const MetricSpeeds<Element>& speeds, const typename MetricSpeeds<Element>::Arrays& arrays,
                  Factors&& factors) {
  forEachPart(speeds.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    std::fill(arrays.positions + begin, arrays.positions + end, 0.0f);
    factors(begin, end, arrays.factors);
  });
}

// Every entry's factor 1.0: the metric is missing or of equal values.
template <typename Element>
void writeEqualSpeeds(const MetricSpeeds<Element>& speeds, const typename MetricSpeeds<Element>::Arrays& arrays) {
  writeEntries(speeds, arrays, [](std::size_t begin, std::size_t end, float* factors) {
    std::fill(factors + begin, factors + end, 1.0f);
  });
}

// Every entry's factor from its own metric in property.
template <typename Element>
void writeMetricSpeeds(const omx::DoubleProperty& property, const MetricSpeeds<Element>& speeds,
                       const typename MetricSpeeds<Element>::Arrays& arrays, double lo, double hi) {
  writeEntries(speeds, arrays, [&](std::size_t begin, std::size_t end, float* factors) {
    forEachMetricBlock(property, speeds, begin, end,
                       [&](const double* values, std::size_t index, std::size_t n) {
                         speedFactors(values, n, lo, hi, factors + index);
                       });
  });
}

// Every edge's factor from the absolute difference of the nodes' metric at
// its two ends.
void writeDifferenceSpeeds(const omx::Graph& graph, const omx::DoubleProperty& nodesMetric,
                           const MetricSpeeds<omx::edge>& edges,
                           const MetricSpeeds<omx::edge>::Arrays& arrays, double lo, double hi) {
  writeEntries(edges, arrays, [&](std::size_t begin, std::size_t end, float* factors) {
    double block[BlockSize];
    for (std::size_t start = begin; start < end; start += BlockSize) {
      const std::size_t n = std::min(BlockSize, end - start);
      for (std::size_t i = 0; i < n; ++i) {
        const std::pair<omx::node, omx::node>& ends = graph.getEnds(edges.element(start + i));
        block[i] = std::fabs(nodesMetric.getNodeValue(ends.first) - nodesMetric.getNodeValue(ends.second));
      }
      speedFactors(block, n, lo, hi, factors + start);
    }
  });
}

} // namespace

template <typename Element>
void MetricSpeeds<Element>::clear() {
  factors_.clear();
  positions_.clear();
  ids_.clear();
  first_ = 0;
  sourceGraph_ = 0;
}

template <typename Element>
void MetricSpeeds<Element>::reserve(std::size_t count) {
  factors_.reserve(count);
  positions_.reserve(count);
}

template <typename Element>
void MetricSpeeds<Element>::append(Element e, float factor) {
  sourceGraph_ = 0;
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
typename MetricSpeeds<Element>::Arrays MetricSpeeds<Element>::refill(const omx::Graph& graph) {
  const std::uint64_t changes = elementChanges(graph, Element());
  if (sourceGraph_ != graph.uniqueId() || sourceChanges_ != changes) {
    ids_.clear();
    std::size_t count = 0;
    const std::unique_ptr<omx::Iterator<Element>> elements(elementsOf(graph, Element()));
    while (elements->hasNext()) {
      const Element e = elements->next();
      if (count == 0) {
        first_ = e.id;
      } else if (ids_.empty() && e.id != first_ + count) {
        for (std::size_t i = 0; i < count; ++i)
          ids_.push_back(Element(static_cast<unsigned>(first_ + i)));
      }
      if (!ids_.empty())
        ids_.push_back(e);
      ++count;
    }
    if (count == 0)
      first_ = 0;
    factors_.resize(count);
    sourceGraph_ = graph.uniqueId();
    sourceChanges_ = changes;
  }
  positions_.resize(factors_.size());
  return {factors_.data(), positions_.data()};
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
  // Looked up in this order, the nodes' metric first, even when the edges'
  // is not needed.
  const omx::DoubleProperty* nodesProperty = metricNamed(graph, nodesMetric);
  const omx::DoubleProperty* edgesProperty = metricNamed(graph, edgesMetric);

  const MetricSpeeds<omx::node>::Arrays nodeArrays = nodes.refill(graph);
  const MetricSpeeds<omx::edge>::Arrays edgeArrays = edges.refill(graph);

  double nodesMin = 0.0;
  double nodesMax = 0.0;
  if (nodesProperty)
    std::tie(nodesMin, nodesMax) = nodeBounds(graph, *nodesProperty, nodes);
  if (nodesProperty && nodesMin != nodesMax)
    writeMetricSpeeds(*nodesProperty, nodes, nodeArrays, nodesMin, nodesMax);
  else
    writeEqualSpeeds(nodes, nodeArrays);

  double edgesMin = 0.0;
  double edgesMax = 0.0;
  if (useDifference)
    edgesMax = nodesMax - nodesMin;
  else if (edgesProperty)
    std::tie(edgesMin, edgesMax) = edgeBounds(graph, *edgesProperty, edges);
  const bool edgesHaveMetric = useDifference ? nodesProperty != nullptr : edgesProperty != nullptr;
  if (!edgesHaveMetric || edgesMin == edgesMax)
    writeEqualSpeeds(edges, edgeArrays);
  else if (useDifference)
    writeDifferenceSpeeds(graph, *nodesProperty, edges, edgeArrays, edgesMin, edgesMax);
  else
    writeMetricSpeeds(*edgesProperty, edges, edgeArrays, edgesMin, edgesMax);
}
