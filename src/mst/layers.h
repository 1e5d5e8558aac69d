#ifndef ZTAL_MST_LAYERS_H
#define ZTAL_MST_LAYERS_H

// Grows k edge-disjoint minimum spanning tree layers over the n-by-n
// column-major working matrix `w` (finite off the diagonal, +Inf on it; the
// weight between tree vertex u and candidate v is w[v + u*n]).  Each finished
// layer's edges are marked in both orientations of the n-by-n byte mask and
// closed with +Inf in both orientations of `w`.  Returns only when all k
// layers are complete; otherwise raises the layer failure error.
void mst_build_layers(int n, int k, double *w, unsigned char *mask);

#endif
