// The root of v's set in a forest of parent links (parent[r] == r at a
// root), with the path from v made to point at it.  Shared by the candidate
// edges' groups (candidates.cpp) and the layers (layers.cpp).
#ifndef ZTAL_NEAREST_UNION_FIND_H
#define ZTAL_NEAREST_UNION_FIND_H

namespace {

inline int find_root(int *parent, int v) {
  int r = v;
  while (parent[r] != r) r = parent[r];
  while (parent[v] != r) {
    const int next = parent[v];
    parent[v] = r;
    v = next;
  }
  return r;
}

}  // namespace

#endif
