// Bounded max-heaps of candidates (distance, row) for the q nearest of one
// query: hd[0 .. size-1] the distances, hr the rows, the greatest candidate
// by (distance, row) at 0.  Shared by the searches (search.cpp) and the
// lists from dist vectors (dist_lists.cpp).
#ifndef ZTAL_NEAREST_HEAP_H
#define ZTAL_NEAREST_HEAP_H

#include <Rinternals.h>  // R_xlen_t

// (d1, r1) < (d2, r2) in the order of candidates.
inline bool key_below(double d1, int r1, double d2, int r2) {
  return d1 < d2 || (d1 == d2 && r1 < r2);
}

inline void heap_down(double *hd, int *hr, int size, int i) {
  for (;;) {
    const int l = 2 * i + 1;
    if (l >= size) return;
    int c = l;
    if (l + 1 < size && key_below(hd[l], hr[l], hd[l + 1], hr[l + 1])) c = l + 1;
    if (!key_below(hd[i], hr[i], hd[c], hr[c])) return;
    const double td = hd[i]; hd[i] = hd[c]; hd[c] = td;
    const int tr = hr[i]; hr[i] = hr[c]; hr[c] = tr;
    i = c;
  }
}

// Takes (d, r) into a heap of *size < q candidates, or in place of the
// greatest of a full one (the caller has made sure that (d, r) is below it).
inline void heap_take(double *hd, int *hr, int *size, int q, double d, int r) {
  if (*size < q) {
    int i = (*size)++;
    hd[i] = d;
    hr[i] = r;
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (!key_below(hd[p], hr[p], hd[i], hr[i])) return;
      const double td = hd[i]; hd[i] = hd[p]; hd[p] = td;
      const int tr = hr[i]; hr[i] = hr[p]; hr[p] = tr;
      i = p;
    }
    return;
  }
  hd[0] = d;
  hr[0] = r;
  heap_down(hd, hr, q, 0);
}

// Sorts a heap of `size` candidates into increasing order.
inline void heap_sort(double *hd, int *hr, int size) {
  for (; size > 1; --size) {
    const double td = hd[0]; hd[0] = hd[size - 1]; hd[size - 1] = td;
    const int tr = hr[0]; hr[0] = hr[size - 1]; hr[size - 1] = tr;
    heap_down(hd, hr, size - 1, 0);
  }
}

// Writes the heap of `size` candidates, sorted, as row i of the m-by-q
// matrices nb (row numbers from 1) and dd, column-major; the entries past
// `size` are 0 and +Inf (`inf`).
inline void heap_write(double *hd, int *hr, int size, int q, R_xlen_t i, R_xlen_t m, int *nb,
                       double *dd, double inf) {
  heap_sort(hd, hr, size);
  for (int c = 0; c < q; ++c) {
    nb[i + m * c] = c < size ? hr[c] + 1 : 0;
    dd[i + m * c] = c < size ? hd[c] : inf;
  }
}

#endif
