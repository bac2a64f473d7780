#include "signal/time_unit.h"

#include <algorithm>
#include <cmath>

namespace {

// Durations that lie this close together are measured as one: a cluster is
// judged by its shortest and its longest member.
constexpr double kClusterSpread = 0.03;
constexpr int kMaxClusters = 48;
// Multiples of the shortest duration tried; a unit finer than a 64th of the
// shortest mark or space resolves nothing more.
constexpr int kMaxMultiples = 64;
constexpr int kMaxCandidates = 256;
// A duration of at most this many units is a short one.
constexpr double kShortMultiples = 16;

struct Cluster {
  double shortest;
  double longest;
  double sum;
  double count;
  // Where the longest miss bound ends inside the cluster, the members on
  // either side of that end: the bound is judged by them as well as by the
  // cluster's ends (the allowed miss grows with a duration except there).
  double longest_capped;     // -1: none at or below the end
  double shortest_uncapped;  // INFINITY: none above it
};

struct Clusters {
  Cluster items[kMaxClusters];
  int count;
};

// Groups the durations; when more distinct groups turn up than fit, the
// nearest two are joined, which can only make the fit stricter.
void cluster_durations(std::span<const std::uint32_t> durations_us, const TimeUnitLimits& limits, Clusters& clusters) {
  const double capped_end = limits.longest_miss_us > 0 && limits.longest_capped_us > 0 ? limits.longest_capped_us : INFINITY;
  clusters.count = 0;
  for (std::uint32_t duration : durations_us) {
    if (duration == 0) continue;
    const double d = duration;
    int found = -1;
    for (int c = 0; c < clusters.count && found < 0; ++c) {
      const Cluster& cluster = clusters.items[c];
      if (d >= cluster.shortest / (1 + kClusterSpread) && d <= cluster.longest * (1 + kClusterSpread)) found = c;
    }
    if (found < 0 && clusters.count == kMaxClusters) {
      double nearest = INFINITY;
      for (int c = 0; c < clusters.count; ++c) {
        const Cluster& cluster = clusters.items[c];
        const double distance = d < cluster.shortest ? cluster.shortest / d : d / cluster.longest;
        if (distance < nearest) {
          nearest = distance;
          found = c;
        }
      }
    }
    if (found < 0) {
      clusters.items[clusters.count++] = {d, d, 0, 0, -1, INFINITY};
      found = clusters.count - 1;
    }
    Cluster& cluster = clusters.items[found];
    cluster.shortest = std::min(cluster.shortest, d);
    cluster.longest = std::max(cluster.longest, d);
    if (d <= capped_end)
      cluster.longest_capped = std::max(cluster.longest_capped, d);
    else
      cluster.shortest_uncapped = std::min(cluster.shortest_uncapped, d);
    cluster.sum += d;
    cluster.count += 1;
  }
}

double allowed_miss(double duration, const TimeUnitLimits& limits) {
  double share = limits.tolerance * duration;
  if (limits.longest_miss_us > 0 && (limits.longest_capped_us <= 0 || duration <= limits.longest_capped_us))
    share = std::min(share, limits.longest_miss_us);
  return std::max(share, limits.slack_us);
}

double nearest_multiple(double duration, double unit) { return std::max(1.0, std::round(duration / unit)); }

// The worst miss as a fraction of its duration; a negative result when some
// duration misses by more than it may, or the ends of a cluster of a few
// units fall on different multiples (one kind of mark or space would play as
// two). Pauses of many units that lie within the cluster's spread, as an air
// conditioner's 34 and 35 ms, are two pauses.
double worst_miss(const Clusters& clusters, double unit, const TimeUnitLimits& limits) {
  double worst = 0;
  for (int c = 0; c < clusters.count; ++c) {
    const Cluster& cluster = clusters.items[c];
    const double multiple = nearest_multiple(cluster.shortest, unit);
    const bool one_kind = multiple <= kShortMultiples;
    if (one_kind && nearest_multiple(cluster.longest, unit) != multiple) return -1;
    for (double d : {cluster.shortest, cluster.longest, cluster.longest_capped, cluster.shortest_uncapped}) {
      if (d < 0 || d == INFINITY) continue;
      const double miss = std::fabs(d - (one_kind ? multiple : nearest_multiple(d, unit)) * unit);
      if (miss > allowed_miss(d, limits)) return -1;
      worst = std::max(worst, miss / d);
    }
  }
  return worst;
}

// The least-squares unit for the multiples that unit gives each cluster.
double refined_unit(const Clusters& clusters, double unit) {
  double weighted = 0;
  double squares = 0;
  for (int c = 0; c < clusters.count; ++c) {
    const Cluster& cluster = clusters.items[c];
    const double multiple = nearest_multiple(cluster.sum / cluster.count, unit);
    weighted += cluster.count * multiple * (cluster.sum / cluster.count);
    squares += cluster.count * multiple * multiple;
  }
  return squares > 0 ? weighted / squares : unit;
}

}  // namespace

TimeUnit check_time_unit(std::span<const std::uint32_t> durations_us, double unit_us, const TimeUnitLimits& limits) {
  if (!(unit_us > 0)) return {0, 0};
  double worst = 0;
  for (std::uint32_t duration : durations_us) {
    if (duration == 0) continue;
    const double d = duration;
    const double miss = std::fabs(d - nearest_multiple(d, unit_us) * unit_us);
    if (miss > allowed_miss(d, limits)) return {0, 0};
    worst = std::max(worst, miss / d);
  }
  return {unit_us, worst};
}

TimeUnit fit_time_unit(std::span<const std::uint32_t> durations_us, const TimeUnitLimits& limits) {
  Clusters clusters;
  cluster_durations(durations_us, limits, clusters);
  if (clusters.count == 0) return {0, 0};
  std::sort(clusters.items, clusters.items + clusters.count,
            [](const Cluster& a, const Cluster& b) { return a.shortest < b.shortest; });
  const Cluster* shortest = &clusters.items[0];

  // The shortest cluster lies near k units for some k: the unit lies in
  // [shortest (1 - t) / k, shortest (1 + t) / k]. Every other cluster's
  // multiples that fall there are candidates too; the first that fits, from
  // the largest down, wins.
  const double low_end = std::max(shortest->shortest - allowed_miss(shortest->shortest, limits), 0.0);
  const double high_end = shortest->shortest + allowed_miss(shortest->shortest, limits);
  for (int k = 1; k <= kMaxMultiples; ++k) {
    const double lowest = std::max(low_end / k, limits.shortest_unit_us);
    const double highest = high_end / k;
    if (highest < limits.shortest_unit_us) break;
    // First the units that the short durations give, of which a few whole
    // multiples fall in the range; only where none fits, those of the long
    // ones, whose many multiples tell a unit finely (a mark of 141 us between
    // spaces of 5 and 7.6 ms).
    for (const bool long_ones : {false, true}) {
      double candidates[kMaxCandidates];
      int count = 0;
      if (!long_ones) candidates[count++] = std::max(shortest->sum / shortest->count / k, lowest);
      for (int c = 0; c < clusters.count && count < kMaxCandidates; ++c) {
        const double mean = clusters.items[c].sum / clusters.items[c].count;
        if ((std::ceil(mean / highest) > kShortMultiples) != long_ones) continue;
        for (double j = std::ceil(mean / highest); j <= std::floor(mean / lowest) && count < kMaxCandidates; ++j)
          candidates[count++] = mean / j;
      }
      std::sort(candidates, candidates + count, [](double a, double b) { return a > b; });
      for (int i = 0; i < count; ++i) {
        if (worst_miss(clusters, candidates[i], limits) < 0) continue;
        const double refined = refined_unit(clusters, candidates[i]);
        const bool refined_fits = refined >= limits.shortest_unit_us && worst_miss(clusters, refined, limits) >= 0;
        // The worst miss over every duration, as the check of a given unit
        // tells it: inside a cluster of long pauses, each on its own multiple,
        // the worst need not lie at the cluster's ends.
        return check_time_unit(durations_us, refined_fits ? refined : candidates[i], limits);
      }
    }
  }
  return {0, 0};
}
