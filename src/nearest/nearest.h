// The nearest-neighbour kernel of library zTalNearest: a space-partitioning
// index over the rows of an observation matrix, the exact q nearest of query
// rows through it, and the least free edge out of a component (the fallback
// of the nearest-neighbour build).
//
// Every distance is the double that the package's distance routine gives the
// pair: s = +0; for k = 0 .. d-1 in order: t = x(j,k) - x(i,k), s = s + t*t
// (two roundings); sqrt(s).  Neighbours are ordered by (distance, row
// number): equal distances go to the smaller row number.
//
// The index (ztal_nearest_index) is a kd-tree: nodes in preorder, a node of
// more than `leaf` rows split at the median of its widest coordinate (by
// value, then row number) into a left child (the next node) and a right
// child.  It holds the rows' coordinates in tree order, so that a leaf's
// rows are adjacent in every coordinate's column, and each node's bounding
// box.  As an R object it is a list of four vectors:
//
//   perm  integer, n: the row (1-based) at each tree position
//   x     double, n*d: coordinate k of tree position p at p + k*n
//   node  integer, 4*nodes: per node its first position, one past its last,
//         its right child (-1 for a leaf) and the least row number (0-based)
//         in it
//   box   double, 2*d*nodes: per node its d lower, then its d upper bounds
//
// The query routines validate an index completely before they use it (a
// worker process may hand in any object): every row once, the tree shape,
// finite coordinates, every row inside every box above it, and the least
// row numbers.  So an index that passes gives the exact answer for the rows
// it holds, whatever built it.
#ifndef ZTAL_NEAREST_NEAREST_H
#define ZTAL_NEAREST_NEAREST_H

#include <Rinternals.h>

// The most rows of a leaf, and of a block of queries that a search takes
// together.
#define NEAREST_MAX_LEAF 64

// A validated index, read in place.
struct NearestIndex {
  int n, d, nodes;
  const int *perm;     // row (1-based) at each tree position
  const double *x;     // coordinates in tree order, column-major
  const int *node;     // 4 ints per node: begin, end, right, least row
  const double *box;   // 2*d doubles per node: lower bounds, upper bounds
};

inline int node_begin(const NearestIndex &ix, int v) { return ix.node[4 * (R_xlen_t)v]; }
inline int node_end(const NearestIndex &ix, int v) { return ix.node[4 * (R_xlen_t)v + 1]; }
inline int node_right(const NearestIndex &ix, int v) { return ix.node[4 * (R_xlen_t)v + 2]; }
inline int node_least(const NearestIndex &ix, int v) { return ix.node[4 * (R_xlen_t)v + 3]; }
inline const double *node_lo(const NearestIndex &ix, int v) {
  return ix.box + 2 * (R_xlen_t)ix.d * v;
}
inline const double *node_hi(const NearestIndex &ix, int v) {
  return ix.box + 2 * (R_xlen_t)ix.d * v + ix.d;
}

// index.cpp: reads and validates `index`; raises the routine's message on
// any fault.
void nearest_index_read(SEXP index, NearestIndex *ix);

// What one search looks for (search.cpp).  Queries are tree positions; each
// query keeps its q least candidates (distance, row) strictly below its
// threshold, which starts at (bound, +infinity) and becomes its q-th least
// candidate once it has q.
struct NearestSearch {
  int q;
  // Label per tree position (group or component; NULL: none): pairs of one
  // label are left out.
  const int *label;
  int labels;          // labels run 1 .. labels
  // With `group_min`, the least distance from every query to every other
  // label (needs `label`).
  bool group_min;
  // Per query a bound (NULL: +Inf): only candidates no longer count.
  const double *bound;
  // Edges left out, per row (0-based): the rows ex_row[ex_off[r] ..
  // ex_off[r+1]-1], in increasing order (NULL: none).
  const int *ex_off, *ex_row;
};

// The results of one search for m queries: nb[a + m*c] and dd[a + m*c] the
// c-th least candidate of query a (row number 1-based, 0 and +Inf where
// fewer exist), mins[a + m*(g-1)] its least distance to label g (+Inf to its
// own label), and the number of distances evaluated.
struct NearestResult {
  int *nb;
  double *dd;
  double *mins;  // NULL unless group_min
  double pairs;
};

// search.cpp: runs the search for the queries at tree positions qpos[0 ..
// m-1] (in any order, repeats allowed) and writes row a of the results for
// qpos[a].  Polls for an interrupt before each block of queries (the
// queries of one leaf of the index, taken in tree order).
void nearest_search(const NearestIndex &ix, const int *qpos, int m, const NearestSearch &s,
                    NearestResult *res);

// kernels.cpp: the distances from the nq queries act[0 .. nq-1] of a block
// (coordinate k of query a at qc[a + k*qs]) to the tree positions jb ..
// jb+w-1 (w <= 64), stored at out[i*stride + j] for the i-th of them (stride
// >= w rounded up to 8), and per query the mask of the partners j whose
// sum of squares (the distance before its square root) is at most sthr[i]
// (bit j of mask[i]).  Only the values of partners in the mask are
// meaningful: a run of partners whose partial sums all pass their
// thresholds is left unfinished.  `lanes` is the vector width to use
// (nearest_lanes()).
void nearest_block(const double *x, R_xlen_t n, int d, const double *qc, int qs, const int *act,
                   int nq, int jb, int w, const double *sthr, double *out, int stride,
                   unsigned long long *mask, int lanes);
// search.cpp: the greatest sum of squares whose square root is at most the
// distance t (+Inf for t = +Inf, -1 for t < 0): a sum is at most it exactly
// when its distance is at most t.
double nearest_sum_threshold(double t);
// kernels.cpp: the bound from each of nq queries (as for nearest_block) to
// the box [lo, hi]: out[a] is the per-pair rule applied to the gaps (0 in a
// coordinate where the query lies inside the box, else its distance to the
// nearer face), which bounds the query's distance to every point of the box
// from below (search.cpp says why).  qc must hold nq rounded up to 8 queries.
void nearest_box_bounds(const double *qc, int qs, int nq, int d, const double *lo,
                        const double *hi, double *out, int lanes);
// The widest vector width that this build and processor offer (8, 4, 2 or
// 1 lanes), asked once per call.
int nearest_lanes();

#endif
