#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// Per element of one kind, in ascending id order: the element and its
// (speed factor, running frame position). The factors and the positions lie
// in two contiguous arrays, so that a frame step is one linear walk over
// them. While the ids run consecutively (as in any graph whose elements were
// never deleted) they are not stored at all: the first id stands for them.
template <typename Element>
class MetricSpeeds {
public:
  // One entry, read by value: the element and its (factor, position).
  using value_type = std::pair<Element, std::pair<float, float>>;

  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = MetricSpeeds::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    const_iterator(const MetricSpeeds* speeds, std::size_t index) : speeds_(speeds), index_(index) {}
    value_type operator*() const { return (*speeds_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

  private:
    const MetricSpeeds* speeds_;
    std::size_t index_;
  };

  std::size_t size() const { return factors_.size(); }
  bool empty() const { return factors_.empty(); }
  value_type operator[](std::size_t i) const { return {element(i), {factors_[i], positions_[i]}}; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  Element element(std::size_t i) const {
    return Element(ids_.empty() ? static_cast<unsigned>(first_ + i) : ids_[i]);
  }
  // True while the elements are first(), first() + 1, ... with no gap.
  bool consecutive() const { return ids_.empty(); }
  // The first element; only meaningful when not empty.
  Element first() const { return element(0); }

  const float* factors() const { return factors_.data(); }
  float* positions() { return positions_.data(); }

  void clear() {
    factors_.clear();
    positions_.clear();
    ids_.clear();
    first_ = 0;
  }
  void reserve(std::size_t count) {
    factors_.reserve(count);
    positions_.reserve(count);
  }
  // Appends an entry at running position 0. Elements come in ascending id
  // order; the first gap makes the ids explicit from then on.
  void append(Element e, float factor) {
    if (empty()) {
      first_ = e.id;
    } else if (ids_.empty() && e.id != first_ + size()) {
      ids_.reserve(factors_.capacity());
      for (std::size_t i = 0; i < size(); ++i)
        ids_.push_back(static_cast<unsigned>(first_ + i));
    }
    if (!ids_.empty())
      ids_.push_back(e.id);
    factors_.push_back(factor);
    positions_.push_back(0.0f);
  }

private:
  std::vector<float> factors_;
  std::vector<float> positions_;
  // Empty while the ids run consecutively from first_. Plain ids rather than
  // elements: a vector of elements would share its out-of-line template code
  // with the framework library, whose calls would then bind to this library
  // and keep it from being unloaded.
  std::vector<unsigned> ids_;
  unsigned first_ = 0;
};
