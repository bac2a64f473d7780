#include "signal/receiver_skew.h"

#include <algorithm>
#include <cmath>

namespace {

// A receiver's skew is told from a remote's own marks and spaces where,
// without it, all but kSkewOffShare of them lie within kSkewLengthMissShare
// of their length, or kSkewUnitMissShare of the unit (the skew settles over
// the first frames of a press), of whole numbers of the unit.
constexpr double kSkewLengthMissShare = 0.06;
constexpr double kSkewUnitMissShare = 0.10;
constexpr double kSkewOffShare = 0.05;
// The shortest kind of mark and of space are taken at this share of them,
// past the odd one that noise shortened.
constexpr double kShortestShare = 0.10;
constexpr std::size_t kLeastMarks = 2;
// A skew told is only as sure as the remote's own short spaces are alike its
// marks: where they differ by a few percent of the unit, the skew told is
// off by half that. The self-check holds a code to every skew within this
// share of the unit of the one told.
constexpr double kSkewSpreadOfUnit = 0.03;
// A mark's own skew is told from this many marks on either side of it.
constexpr std::size_t kSettlingMarks = 4;
// Where the marks and the shortest spaces are not alike (spaces of two or
// more units), the skew is searched for: up to this share of the shortest
// mark, in this many steps.
// A skew that explains the timings is one of a range; of the least range
// the one that fits best is taken (a larger skew fits again where the unit
// it leaves divides the remote's into thirds or halves).
constexpr double kMostSkewOfMark = 0.4;
constexpr int kSkewSteps = 64;
// Spaces this many times the shortest mark or longer, as received, are of
// two units or more even where the receiver shortened them.
constexpr double kLeastLongSpaceOverMark = 1.3;
// A remote's own timing is whole units as received where its entries miss by
// up to this share of their length (spaces of 4.25 units, 5.9 % off, are of
// a remote, not of a skew that a search would find spuriously).
constexpr double kOwnLengthMissShare = 0.08;

template <class T>
class Timings {
 public:
  Timings(std::span<const T> durations, std::size_t count) : durations_(durations), count_(count) {}

  // How well, with skew taken off the marks and put on the spaces, the
  // entries last whole numbers of the unit: whole when all but a few do;
  // the misses' squares, in shares of what each may miss, summed.
  struct Fit {
    bool whole;
    double misses;
  };
  Fit whole_units(double skew, double unit, double length_share = kSkewLengthMissShare) const {
    if (!(unit > 0)) return {false, INFINITY};
    std::size_t off = 0;
    double misses = 0;
    for (std::size_t k = 0; k < count_; ++k) {
      const double length = static_cast<double>(durations_[k]) + (k % 2 == 0 ? -skew : skew);
      const double miss = std::fabs(length - std::max(1.0, std::round(length / unit)) * unit);
      const double share = miss / std::max(length_share * length, kSkewUnitMissShare * unit);
      if (share > 1) ++off;
      misses += std::min(share, 1.0) * std::min(share, 1.0);
    }
    return {static_cast<double>(off) <= kSkewOffShare * static_cast<double>(count_), misses};
  }

 private:
  std::span<const T> durations_;
  std::size_t count_;
};

// The value at share of the count, reordering values.
double at_share(std::uint32_t* values, std::size_t count, double share) {
  const auto index = static_cast<std::size_t>(share * static_cast<double>(count));
  std::nth_element(values, values + index, values + count);
  return values[index];
}

template <class T>
ReceiverSkew estimate(std::span<const T> durations, std::span<std::uint32_t> scratch) {
  const std::size_t count = std::min(durations.size(), scratch.size());
  const std::size_t half = scratch.size() / 2;
  std::uint32_t* const mark = scratch.data();
  std::uint32_t* const space = scratch.data() + half;
  std::size_t marks = 0;
  std::size_t spaces = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const auto length = static_cast<std::uint32_t>(durations[k]);
    if (k % 2 == 0 && marks < half)
      mark[marks++] = length;
    else if (k % 2 == 1 && spaces < scratch.size() - half)
      space[spaces++] = length;
  }
  if (marks < kLeastMarks || spaces == 0) return {0, false, 0, 0};
  const Timings<T> timings(durations, count);
  // Half the difference of a mark and the shortest kind of space, where the
  // marks are the longer: a remote whose marks and short spaces are alike.
  // The typical mark first; a remote whose marks are of one and two units
  // (pulse width) has its shortest ones alike instead.
  const double typical_mark = at_share(mark, marks, 0.5);
  const double shortest_space = at_share(space, spaces, kShortestShare);
  const double alike = std::max(0.0, (typical_mark - shortest_space) / 2);
  const auto told = [](double skew, double unit) { return ReceiverSkew{skew, true, kSkewSpreadOfUnit * unit, unit}; };
  if (alike > 0 && timings.whole_units(alike, typical_mark - alike).whole) return told(alike, typical_mark - alike);
  const double shortest_mark = at_share(mark, marks, kShortestShare);
  const double shortest_alike = (shortest_mark - shortest_space) / 2;
  if (shortest_alike > 0 && timings.whole_units(shortest_alike, shortest_mark - shortest_alike).whole)
    return told(shortest_alike, shortest_mark - shortest_alike);
  // A remote whose spaces are all two units or more (RCA's) tells its skew
  // only where some skew makes every entry whole units of the shortest mark,
  // and its own timing as received does not.
  if (shortest_space < kLeastLongSpaceOverMark * shortest_mark ||
      timings.whole_units(0, shortest_mark, kOwnLengthMissShare).whole)
    return {alike, false, 0, 0};
  double best = -1;
  double least_misses = INFINITY;
  const double step = kMostSkewOfMark * shortest_mark / kSkewSteps;
  for (int s = 1; s <= kSkewSteps; ++s) {
    const double skew = s * step;
    const auto fit = timings.whole_units(skew, shortest_mark - skew);
    if (!fit.whole) {
      if (best >= 0) break;  // past the least range: larger ones make a unit of a fraction
      continue;
    }
    if (fit.misses < least_misses) {
      least_misses = fit.misses;
      best = skew;
    }
  }
  if (best < 0) return {alike, false, 0, 0};
  return told(best, shortest_mark - best);
}

}  // namespace

ReceiverSkew estimate_receiver_skew(std::span<const double> durations, std::span<std::uint32_t> scratch) {
  return estimate(durations, scratch);
}

ReceiverSkew estimate_receiver_skew(std::span<const std::uint32_t> durations, std::span<std::uint32_t> scratch) {
  return estimate(durations, scratch);
}

void skew_at_entries(std::span<const std::uint32_t> durations, const ReceiverSkew& told, std::span<float> out) {
  const std::size_t count = std::min(durations.size(), out.size());
  if (!told.the_receivers || !(told.unit > 0)) {
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
    return;
  }
  // What each mark carries beyond the told skew and whole units, first into out.
  const auto excess = [&](std::size_t k) {
    const double length = static_cast<double>(durations[k]) - told.skew;
    return length - std::max(1.0, std::round(length / told.unit)) * told.unit;
  };
  for (std::size_t k = 0; k < count; k += 2) out[k] = static_cast<float>(excess(k));
  // Then each mark's median of its neighbours', kept in the space after it
  // (the marks' own are read until the window has passed them).
  const std::size_t marks = (count + 1) / 2;
  float window[2 * kSettlingMarks + 1];
  float last_median = 0;  // of a last mark without a space after it
  for (std::size_t m = 0; m < marks; ++m) {
    const std::size_t first = m > kSettlingMarks ? m - kSettlingMarks : 0;
    const std::size_t last = std::min(marks - 1, m + kSettlingMarks);
    std::size_t n = 0;
    for (std::size_t j = first; j <= last; ++j) window[n++] = out[2 * j];
    std::nth_element(window, window + n / 2, window + n);
    if (2 * m + 1 < count)
      out[2 * m + 1] = window[n / 2];
    else
      last_median = window[n / 2];
  }
  // The medians onto the marks, and each space the skew of its mark.
  for (std::size_t m = 0; m < marks; ++m) {
    const float median = 2 * m + 1 < count ? out[2 * m + 1] : last_median;
    const auto skew = static_cast<float>(told.skew) + median;
    out[2 * m] = skew;
    if (2 * m + 1 < count) out[2 * m + 1] = skew;
  }
}
