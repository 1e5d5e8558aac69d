# The single-linkage dendrogram of a "kmst" graph.  Its first layer is a
# minimum spanning tree, and single linkage merges the clusters along the
# tree's edges from the shortest to the longest, so Kruskal's method over
# those edges gives the merges and their heights.  The distance measure is
# the one the graph records (attribute "method"), as hclust() takes it from
# the "dist" object.

as.hclust.kmst <- function(x, ...) {
  call <- user_call()
  validate_kmst(x, "x", call, needs = c("weight", "tree"))
  from_layer <- attr(x, "from_layer")
  if (!is.null(from_layer) && from_layer > 1L) {
    refuse(sprintf(paste0(
      "`x` is layer %d of a k-MST graph alone, a spanning tree but not the minimum one, ",
      "so it gives no single-linkage dendrogram; use the first layer, first_layers(g, 1)"),
      from_layer), call = call)
  }
  n <- attr(x, "n")
  e <- as.matrix(x)
  w <- attr(x, "weight")
  # Without the layers, all edges: the graph holds a minimum spanning tree,
  # so the shortest edges joining two clusters are the same.
  layer <- kmst_layer(x)
  if (!is.null(layer) && attr(x, "k") > 1L) {
    first <- layer == 1L
    e <- e[first, , drop = FALSE]
    w <- w[first]
  }
  merge <- matrix(0L, n - 1L, 2L)
  height <- numeric(n - 1L)
  parent <- seq_len(n)
  size <- rep.int(1L, n)
  # The cluster a root stands for: -v for vertex v alone, else its merge.
  id <- -seq_len(n)
  s <- 0L
  for (i in order(w, method = "radix")) {
    a <- e[i, 1]
    while (parent[a] != a) {
      parent[a] <- parent[parent[a]]
      a <- parent[a]
    }
    b <- e[i, 2]
    while (parent[b] != b) {
      parent[b] <- parent[parent[b]]
      b <- parent[b]
    }
    if (a == b) next
    s <- s + 1L
    ia <- id[a]
    ib <- id[b]
    # As hclust() writes them: single observations first, two of them by
    # number, two clusters by their merge.
    merge[s, ] <- if (ia < 0L && ib < 0L) c(max(ia, ib), min(ia, ib)) else c(min(ia, ib), max(ia, ib))
    height[s] <- w[i]
    if (size[a] < size[b]) {
      t <- a
      a <- b
      b <- t
    }
    parent[b] <- a
    size[a] <- size[a] + size[b]
    id[a] <- s
    if (s == n - 1L) break
  }
  structure(list(merge = merge, height = height, order = merge_order(merge),
                 labels = attr(x, "labels"), method = "single", call = call,
                 dist.method = attr(x, "method")),
            class = "hclust")
}

# The leaves of a merge matrix from left to right, each merge's first
# member before its second, as hclust() orders them for drawing.
merge_order <- function(merge) {
  m <- nrow(merge)
  if (!m) return(1L)
  ord <- integer(m + 1L)
  stack <- integer(m + 1L)
  stack[1L] <- m
  top <- 1L
  got <- 0L
  while (top > 0L) {
    v <- stack[top]
    top <- top - 1L
    if (v < 0L) {
      got <- got + 1L
      ord[got] <- -v
    } else {
      stack[top + 1L] <- merge[v, 2L]
      stack[top + 2L] <- merge[v, 1L]
      top <- top + 2L
    }
  }
  ord
}
