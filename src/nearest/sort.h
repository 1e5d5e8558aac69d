// In-place sorts of int arrays for the kernel (heap sorts: no allocation,
// no recursion, and no template of the standard library, whose instances an
// unoptimised build would make visible symbols of the library).
#ifndef ZTAL_NEAREST_SORT_H
#define ZTAL_NEAREST_SORT_H

// Moves a[i] down the heap a[0 .. n-1] (the greatest by `below` at 0).
template <class Below>
inline void sift_down(int *a, int n, int i, Below below) {
  for (;;) {
    int c = 2 * i + 1;
    if (c >= n) return;
    if (c + 1 < n && below(a[c], a[c + 1])) ++c;
    if (!below(a[i], a[c])) return;
    const int t = a[i];
    a[i] = a[c];
    a[c] = t;
    i = c;
  }
}

// a[0 .. n-1] into increasing order of `below` (a strict order of ints):
// below(x, y) is true when x goes before y.
template <class Below>
inline void heap_sort_ints(int *a, int n, Below below) {
  for (int i = n / 2 - 1; i >= 0; --i) sift_down(a, n, i, below);
  for (int end = n - 1; end > 0; --end) {
    const int t = a[0];
    a[0] = a[end];
    a[end] = t;
    sift_down(a, end, 0, below);
  }
}

struct IntBelow {
  bool operator()(int x, int y) const { return x < y; }
};

// Rows in increasing order of key[row], equal keys by row.
struct KeyBelow {
  const double *key;
  bool operator()(int x, int y) const { return key[x] < key[y] || (key[x] == key[y] && x < y); }
};

#endif
