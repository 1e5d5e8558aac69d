#include <cstdint>
#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "../platform/prefetch.h"
#include "../messages.h"

namespace {

// Largest count whose triple is still exact in a double: floor(2^53 / 3).
const uint64_t kCountLimit = 3002399751580330ULL;

// True when a comes before b in the order by degree, then vertex number:
// a row {a, b} is then oriented a -> b.
inline bool source_first(const int *degree, int a, int b) {
  return degree[a] < degree[b] || (degree[a] == degree[b] && a < b);
}

}  // namespace

// ztal_graph_x5(n, edges): three times the number of triangles of the graph
// given by the integer m-by-2 edge matrix `edges`.  Each row is oriented from
// its endpoint of lower (degree, vertex number) to the other; a triangle is
// then found exactly once, from its first corner.  Returns NULL when the
// matrix has 2^31 rows or more, or when the count would pass kCountLimit.
extern "C" attribute_visible SEXP ztal_graph_x5(SEXP n_, SEXP edges) {
  const int n = Rf_asInteger(n_);
  if (n < 2) Rf_error(ZTAL_MSG_GX_INPUT);
  if (TYPEOF(edges) != INTSXP || XLENGTH(edges) % 2 != 0)
    Rf_error(ZTAL_MSG_GX_INPUT);
  if (XLENGTH(edges) > (R_xlen_t)4294967295LL) return R_NilValue;

  const int m = (int)(XLENGTH(edges) / 2);
  const int *ea = INTEGER_RO(edges);
  const int *eb = ea + m;

  int *degree = (int *)R_alloc(n, sizeof(int));
  std::memset(degree, 0, (size_t)n * sizeof(int));
  for (int i = 0; i < m; ++i) {
    const int a = ea[i], b = eb[i];  // NA_INTEGER is below 1
    if (a < 1 || a > n || b < 1 || b > n || a == b)
      Rf_error(ZTAL_MSG_GX_END);
    ++degree[a - 1];
    ++degree[b - 1];
  }

  int *start = (int *)R_alloc((size_t)n + 1, sizeof(int));
  std::memset(start, 0, ((size_t)n + 1) * sizeof(int));
  for (int i = 0; i < m; ++i) {
    const int a = ea[i] - 1, b = eb[i] - 1;
    const int s = source_first(degree, a, b) ? a : b;
    ++start[s + 1];
  }
  for (int v = 1; v <= n; ++v) start[v] += start[v - 1];

  int *cursor = (int *)R_alloc(n, sizeof(int));
  std::memcpy(cursor, start, (size_t)n * sizeof(int));
  int *out = (int *)R_alloc(m > 0 ? m : 1, sizeof(int));
  for (int i = 0; i < m; ++i) {
    const int a = ea[i] - 1, b = eb[i] - 1;
    const bool a_first = source_first(degree, a, b);
    const int s = a_first ? a : b, t = a_first ? b : a;
    out[cursor[s]++] = t;
  }

  int *mark = (int *)R_alloc(n, sizeof(int));
  std::memset(mark, 0, (size_t)n * sizeof(int));
  uint64_t count = 0;
  for (int u = 0; u < n; ++u) {
    if ((u & 255) == 0) R_CheckUserInterrupt();
    const int stamp = u + 1;
    const int ub = start[u], ue = start[u + 1];
    if (ub == ue) continue;
    for (int p = ub; p < ue; ++p) mark[out[p]] = stamp;
    for (int p = ub; p < ue; ++p) {
      // The runs of later out-neighbours lie at random places: ask for them
      // early, the start entry two steps ahead and the run one step ahead.
      // (p < ue - 2, not p + 2 < ue: p + 2 would pass the int range when a
      // run ends at row 2^31 - 1; ue >= 1 here, so ue - 2 cannot.)
      if (p < ue - 2) prefetch(start + out[p + 2]);
      if (p < ue - 1) prefetch(out + start[out[p + 1]]);
      const int v = out[p];
      // Triangles through u -> v, counted without a branch per candidate;
      // the limit test over the whole run of v gives the same outcome as a
      // test before each single triangle, since nothing else happens between.
      uint64_t found = 0;
      for (int q = start[v], qe = start[v + 1]; q < qe; ++q)
        found += (uint64_t)(mark[out[q]] == stamp);
      if (found > kCountLimit - count) return R_NilValue;
      count += found;
    }
  }

  return Rf_ScalarReal((double)count * 3.0);
}
