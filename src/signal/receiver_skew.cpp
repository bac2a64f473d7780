#include "signal/receiver_skew.h"

#include <algorithm>
#include <cmath>

namespace {

// A receiver's skew is told from a remote's own marks and spaces where,
// without it, all but kSkewOffShare of them lie within kSkewLengthMissShare
// of their length, or kSkewUnitMissShare of the typical mark (the skew
// settles over the first frames of a press), of whole numbers of the
// typical mark.
constexpr double kSkewLengthMissShare = 0.06;
constexpr double kSkewUnitMissShare = 0.10;
constexpr double kSkewOffShare = 0.05;
// The shortest kind of space is taken at this share of the spaces, past the
// odd space that noise shortened.
constexpr double kShortestSpaceShare = 0.10;
constexpr std::size_t kLeastMarks = 2;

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
  if (marks < kLeastMarks || spaces == 0) return {0, false};
  std::nth_element(mark, mark + marks / 2, mark + marks);
  const double typical_mark = mark[marks / 2];
  const auto shortest = static_cast<std::size_t>(kShortestSpaceShare * static_cast<double>(spaces));
  std::nth_element(space, space + shortest, space + spaces);
  const double skew = (typical_mark - space[shortest]) / 2;
  if (!(skew > 0)) return {0, false};

  const double unit = typical_mark - skew;
  std::size_t off = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const double length = static_cast<double>(durations[k]) + (k % 2 == 0 ? -skew : skew);
    const double miss = std::fabs(length - std::max(1.0, std::round(length / unit)) * unit);
    if (miss > std::max(kSkewLengthMissShare * length, kSkewUnitMissShare * unit)) ++off;
  }
  return {skew, static_cast<double>(off) <= kSkewOffShare * static_cast<double>(count)};
}

}  // namespace

ReceiverSkew estimate_receiver_skew(std::span<const double> durations, std::span<std::uint32_t> scratch) {
  return estimate(durations, scratch);
}

ReceiverSkew estimate_receiver_skew(std::span<const std::uint32_t> durations, std::span<std::uint32_t> scratch) {
  return estimate(durations, scratch);
}
