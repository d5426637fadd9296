#pragma once
// Figures of a benchmark's samples.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace korva::bench {

// The sample at fraction `p` (0…1) of the sorted samples, nearest rank.
inline double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto index =
      static_cast<std::size_t>(std::lround(p * static_cast<double>(samples.size() - 1)));
  return samples[std::min(index, samples.size() - 1)];
}

inline double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }

inline double millis_between(std::chrono::steady_clock::time_point from,
                             std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace korva::bench
