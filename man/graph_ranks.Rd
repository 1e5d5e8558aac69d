\name{graph_ranks}
\alias{graph_ranks}
\title{A graph's edges as a symmetric matrix of ranks}
\description{
The rank matrix of a \code{"\link[=kmst-class]{kmst}"} graph: an
\eqn{N \times N}{N-by-N} matrix, for the graph's \eqn{N} vertices, with a
rank on both cells of each edge and 0 on every pair of vertices that no
edge joins. It is the matrix \code{R} that rank-based graph tests take,
such as \code{GraphRankTest::rTests.base(R, sample1ID, sample2ID, perm)}.
}
\usage{
graph_ranks(g, by = c("layer", "length"), sparse = FALSE)
}
\arguments{
\item{g}{a \code{"kmst"} graph from \code{\link{kmst}()} or
\code{\link{mst_edges}()}. \code{by = "layer"} needs the layer of each
edge: a graph built with \code{layers = TRUE}, or one of \eqn{k = 1}.}
\item{by}{\code{"layer"}: each edge's rank is \eqn{k + 1} minus its layer,
so \eqn{k} for the edges of the minimum spanning tree and 1 for those of
the last layer. \code{"length"}: each edge's rank is the rank of its length
among the graph's \eqn{k(N - 1)}{k(N - 1)} edges, the shortest edge highest
(rank \eqn{k(N - 1)}{k(N - 1)}) and the longest 1; edges of equal length
share the mean of their ranks.}
\item{sparse}{\code{FALSE} for a base matrix of doubles; \code{TRUE} for a
symmetric sparse matrix of the \pkg{Matrix} package (a
\code{"dsCMatrix"}), which holds only the edges.}
}
\details{
A k-MST graph grows its layers one after another, so the graph of the
first \eqn{j} layers is part of the graph of \eqn{k}: an edge of layer
\eqn{l} is in the graphs of \eqn{j = l, \ldots, k}{j = l, ..., k} layers,
\eqn{k + 1 - l} of them. \code{by = "layer"} therefore gives the ranks that
counting, for each pair, the graphs of 1 to \eqn{k} layers that join it
gives (the \code{"RgMST"} ranks of \code{GraphRankTest::RISE()}), from one
build. \code{by = "length"} gives its \code{"RoMST"} ranks.

A graph over the distinct rows of its data (\code{kmst(x, k, distinct =
TRUE)}) is ranked as any other graph: the matrix is over its vertices, the
distinct values, in the graph's order, and each edge has its rank whatever
the number of observations at its ends (\code{attr(g, "counts")}). A test
that takes one row and column per observation takes the graph over the
observations: \code{\link{observation_graph}(g)} when no row repeats.

A graph that holds one later layer alone (\code{\link{one_layer}(g, j)},
\eqn{j > 1}) is refused by layer: its layer's rank depends on the graph it
was taken from. The vertex labels, when the graph has them, name the rows
and columns.

The base matrix takes \eqn{8 N^2}{8 N^2} bytes (800 MB for
\eqn{N = 10000}); the sparse one about \eqn{12} bytes per edge and
\eqn{4 N} bytes more.
}
\value{
A symmetric \eqn{N \times N}{N-by-N} matrix of doubles, a base matrix or
(\code{sparse = TRUE}) a \code{"dsCMatrix"}, with the vertex labels as
dimnames when the graph has them.
}
\seealso{\code{\link{kmst}}, \code{\link{first_layers}},
\code{\link{weights.kmst}} (the edge lengths)}
\examples{
set.seed(1)
x <- matrix(rnorm(60 * 5), ncol = 5)
y <- matrix(rnorm(60 * 5, mean = 0.3), ncol = 5)
g <- kmst(rbind(x, y), k = 5, layers = TRUE)
R <- graph_ranks(g)                 # k + 1 - layer on each edge
table(R[upper.tri(R)])
Ro <- graph_ranks(g, by = "length") # ranks of the edge lengths
range(Ro[Ro > 0])
if (requireNamespace("Matrix", quietly = TRUE)) {
  S <- graph_ranks(first_layers(g, 2), sparse = TRUE)
  table(S@x)   # one rank per edge of the 2-MST: 2 on the tree, 1 on layer 2
}
if (requireNamespace("GraphRankTest", quietly = TRUE)) {
  GraphRankTest::rTests.base(R, 1:60, 61:120)
}
}
