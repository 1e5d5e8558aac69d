// How often a working matrix of floats cannot decide the layer builder's
// steps alone: a stand-alone count, not part of the package, for choosing
// the key representation of a float pass (bench/README, "Exact reads of a
// float working matrix").
//
//   g++ -O2 -o float-bounds bench/float-bounds.cpp
//   ./float-bounds N K DATA      DATA: gauss (3 normal columns), gauss2 (2),
//                                rounded (3 normal columns, one decimal),
//                                likert (6 items of 1 .. 5)
//
// It runs the builder's exact steps (positions, strict relaxation, the
// highest position among equal keys, start vertex n-1, edges closed after
// each layer) on doubles, and beside them the float lower bound of every
// weight (rounded toward -Inf; +Inf where closed), counting per step the
// exact reads that each of two key representations would need:
//   D1  the exact double key beside its float ceiling: a weight whose float
//       bound is below that ceiling is read exactly (every lowered key and
//       every near miss);
//   D2  float bounds [klo, khi] of the key and its parent, the exact key
//       read on demand: a weight is read only when its bounds [lo,
//       nextup(lo)] overlap the key's; the selection reads the keys whose
//       lower bound reaches the smallest upper bound, in order of klo, while
//       they can still reach the smallest exact key found.  Keys read once
//       keep tight bounds.
// The keys of the start vertex's column are taken as exact in both.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <random>
#include <cfenv>
#include <limits>
#include <algorithm>
using namespace std;
static float rd(double x) { float f = (float)x; if ((double)f > x) f = nextafterf(f, -INFINITY); return f; }
static float ru(double x) { float f = (float)x; if ((double)f < x) f = nextafterf(f, INFINITY); return f; }
int main(int argc, char **argv) {
  int n = atoi(argv[1]), k = atoi(argv[2]); const char *kind = argv[3];
  mt19937_64 g(42); normal_distribution<double> N01; uniform_int_distribution<int> L(1, 5);
  int d = 3; if (!strcmp(kind, "likert")) d = 6; if (!strcmp(kind, "gauss2")) d = 2;
  vector<double> x((size_t)n * d);
  for (auto &v : x) {
    if (!strcmp(kind, "likert")) v = L(g);
    else if (!strcmp(kind, "rounded")) v = round(N01(g) * 10) / 10;
    else v = N01(g);
  }
  vector<double> w((size_t)n * n); vector<float> F((size_t)n * n);
  for (int i = 0; i < n; ++i) for (int j = 0; j < n; ++j) {
    double s = 0; for (int c = 0; c < d; ++c) { double t = x[(size_t)i * d + c] - x[(size_t)j * d + c]; s = s + t * t; }
    w[(size_t)i + (size_t)j * n] = i == j ? INFINITY : sqrt(s);
  }
  for (size_t e = 0; e < w.size(); ++e) F[e] = std::isinf(w[e]) ? INFINITY : rd(w[e]);
  vector<int> cand(n), parent(n), sv(n), sp(n); vector<double> key(n); vector<float> klo(n), khi(n);
  long long steps = 0, d1_reads = 0, lowered = 0, d2_relax_amb = 0, d2_relax_reads = 0, d2_sure_relax = 0,
            d2_sel_multi = 0, d2_sel_reads = 0, d2_sel_exact_ties = 0;
  int start = n - 1;
  for (int layer = 0; layer < k; ++layer) {
    for (int p = 0; p < start; ++p) {
      cand[p] = p; key[p] = w[p + (size_t)start * n]; parent[p] = start;
      // start column: keys known exactly (a column kept in doubles, or read once)
      klo[p] = std::isinf(key[p]) ? INFINITY : rd(key[p]); khi[p] = std::isinf(key[p]) ? INFINITY : ru(key[p]);
    }
    int l = start, u = start;
    for (int s = 0;; ++s) {
      const double *col = &w[(size_t)u * n]; const float *fc = &F[(size_t)u * n];
      bool first = s == 0;
      for (int p = 0; p < l && !first; ++p) {
        int v = cand[p]; double wt = col[v]; float lo = fc[v];
        // D1: exact double key beside its float ceiling; read w where lo < ceil(key)
        float kf = std::isinf(key[p]) ? INFINITY : ru(key[p]);
        if (lo < kf) ++d1_reads;
        // D2: float bounds [klo, khi] of the key, parent; w in [lo, nextup(lo)]
        float hi = std::isinf(lo) ? INFINITY : nextafterf(lo, INFINITY);
        bool relax = wt < key[p];
        if (lo >= khi[p]) { if (relax) { fprintf(stderr, "BUG no-relax\n"); return 1; } }
        else if (hi < klo[p]) { if (!relax) { fprintf(stderr, "BUG sure\n"); return 1; } ++d2_sure_relax; key[p] = wt; parent[p] = u; klo[p] = lo; khi[p] = hi; ++lowered; continue; }
        else {
          ++d2_relax_amb; d2_relax_reads += 1 + (klo[p] < khi[p] ? 1 : 0);
          if (klo[p] < khi[p]) { klo[p] = rd(key[p]); khi[p] = ru(key[p]); }
          if (relax) { key[p] = wt; parent[p] = u; klo[p] = rd(wt); khi[p] = ru(wt); }
        }
        if (relax) ++lowered;
      }
      // selection (exact)
      double best = INFINITY; int at = -1;
      for (int p = 0; p < l; ++p) if (key[p] <= best) { best = key[p]; at = p; }
      if (at < 0 || std::isinf(best)) { printf("layer failure at layer %d\n", layer + 1); goto done; }
      {
        // D2 selection: mf = min khi; S = {klo <= mf}
        float mf = INFINITY; for (int p = 0; p < l; ++p) if (khi[p] < mf) mf = khi[p];
        int ns = 0, nloose = 0; for (int p = 0; p < l; ++p) if (klo[p] <= mf) { ++ns; if (klo[p] < khi[p]) ++nloose; }
        if (ns > 1) {
          ++d2_sel_multi;
          if (nloose == 0) ++d2_sel_exact_ties;
          // read in order of klo, while klo can still reach the smallest exact key found
          vector<pair<float,int>> S; for (int p = 0; p < l; ++p) if (klo[p] <= mf) S.push_back({klo[p], p});
          sort(S.begin(), S.end());
          double bestx = INFINITY;
          for (auto &e : S) {
            int p = e.second;
            if ((double)klo[p] > bestx) break;
            if (klo[p] < khi[p]) { ++d2_sel_reads; klo[p] = rd(key[p]); khi[p] = ru(key[p]); }
            if (key[p] < bestx) bestx = key[p];
          }
        }
      }
      ++steps;
      u = cand[at]; sv[s] = u; sp[s] = parent[at];
      --l; cand[at] = cand[l]; key[at] = key[l]; parent[at] = parent[l]; klo[at] = klo[l]; khi[at] = khi[l];
      if (l == 0) break;
    }
    for (int s = 0; s < n - 1; ++s) { size_t a = sv[s], b = sp[s]; w[b + a * n] = w[a + b * n] = INFINITY; F[b + a * n] = F[a + b * n] = INFINITY; }
  }
done:
  printf("%s n=%d k=%d steps=%lld per step: lowered %.2f | D1 exact reads %.2f | D2 sure relax %.2f, ambiguous relax %.3f (reads %.3f), selections with >1 candidate %.3f (of which exact ties %.3f), selection reads %.3f, D2 total reads %.3f\n",
         kind, n, k, steps, (double)lowered / steps, (double)d1_reads / steps, (double)d2_sure_relax / steps,
         (double)d2_relax_amb / steps, (double)d2_relax_reads / steps, (double)d2_sel_multi / steps,
         (double)d2_sel_exact_ties / steps, (double)d2_sel_reads / steps, (double)(d2_relax_reads + d2_sel_reads) / steps);
}
