\name{zTal-package}
\alias{zTal-package}
\alias{zTal}
\docType{package}
\title{zTal: exact distances, k-MST graphs and graph counts}
\description{
zTal builds graphs over observations from their pairwise distances and
measures graphs given as edge lists, in compiled code that gives the same
bits on every machine. A typical chain is: observation matrix, distances
(\code{\link{dist_exact}}), \code{k} edge-disjoint minimum spanning tree
layers (\code{\link{mst_edges}}), then neighbour lists and the
triangle-based count (\code{\link{neighbours}}, \code{\link{graph_x5}}).
}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
e <- mst_edges(d, k = 3)
nb <- neighbours(e, nrow(x))
summary(lengths(nb))
graph_x5(e, nrow(x))
}
