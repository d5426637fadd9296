#pragma once
// A list endpoint beside the repository query it runs: for each search, rounds alternate one
// call of the query (on a connection of its own) with one POST of the endpoint over a kept-alive
// connection; a table of p50/p99 of both and their ratios, and a check that both found the
// same total.
#include <functional>
#include <string>
#include <vector>

#include "bench_http.hpp"

namespace korva::bench {

struct Search {
  std::string label;
  std::string body;                 // the endpoint's request
  std::function<long long()> bare;  // runs the repository query, answers its total
};

struct SideBySide {
  std::string path;     // e.g. "/api/store/stock/history"
  std::string heading;  // first column's title, e.g. "search (page of 10)"
  int rounds = 400;     // measured rounds per search
  int warm_up = 20;     // rounds run first and not counted
};

// Prints the table; 0, or 1 when a search found different totals on the two sides.
int run_side_by_side(BenchHttp& http, const SideBySide& setup, const std::vector<Search>& searches);

}  // namespace korva::bench
