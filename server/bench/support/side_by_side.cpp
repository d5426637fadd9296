/*
 * Times a repository query against the HTTP endpoint that runs it, one search at a time. Each
 * search gets one table row, and mismatched totals set the return status.
 */
#include "side_by_side.hpp"

#include <chrono>
#include <cstdio>

#include "bench_stats.hpp"

namespace korva::bench {

int run_side_by_side(BenchHttp& http, const SideBySide& setup,
                     const std::vector<Search>& searches) {
  using Clock = std::chrono::steady_clock;
  std::printf("\n%-34s %8s | %9s %9s | %9s %9s | %6s %6s\n", setup.heading.c_str(), "total",
              "SQL p50", "SQL p99", "HTTP p50", "HTTP p99", "p50 x", "p99 x");
  int status = 0;
  for (const auto& search : searches) {
    std::vector<double> bare;
    std::vector<double> endpoint;
    long long bare_total = -1;
    long long http_total = -1;
    // Rounds start at -warm_up, so the first warm_up rounds run both sides without recording. With
    // the defaults that is rounds -20 to 399, of which 400 are measured.
    for (int round = -setup.warm_up; round < setup.rounds; ++round) {
      const auto t0 = Clock::now();
      bare_total = search.bare();
      const auto t1 = Clock::now();
      const auto answer = http.post(setup.path, search.body);
      const auto t2 = Clock::now();
      // -2 marks a failed or non-JSON answer so it cannot equal a real total; -1 on both sides
      // remains only if no round ran.
      http_total = answer.is_object() && answer.value("code", -1) == 0
                       ? answer["data"]["total"].get<long long>()
                       : -2;
      if (round < 0) continue;
      bare.push_back(millis_between(t0, t1));
      endpoint.push_back(millis_between(t1, t2));
    }
    // Only the totals of the last round are compared.
    if (bare_total != http_total) {
      std::fprintf(stderr, "%s: SQL found %lld, HTTP %lld\n", search.label.c_str(), bare_total,
                   http_total);
      status = 1;
    }
    const double b50 = percentile(bare, 0.5);
    // With 400 samples, p99 picks sorted index lround(0.99 × 399) = 395.
    const double b99 = percentile(bare, 0.99);
    const double e50 = percentile(endpoint, 0.5);
    const double e99 = percentile(endpoint, 0.99);
    std::printf("%-34s %8lld | %7.3fms %7.3fms | %7.3fms %7.3fms | %6.2f %6.2f\n",
                search.label.c_str(), bare_total, b50, b99, e50, e99, e50 / b50, e99 / b99);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace korva::bench
