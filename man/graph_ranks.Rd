\name{graph_ranks}
\alias{graph_ranks}
\title{A graph's edges as a matrix of ranks}
\description{
The rank matrix of a \code{"\link[=kmst-class]{kmst}"} graph or a
\code{"\link[=knn_graph-class]{knn_graph}"}: an \eqn{N \times N}{N-by-N}
matrix, for the graph's \eqn{N} vertices, with a rank on both cells of each
edge and 0 on every pair of vertices that no edge joins. It is the matrix
\code{R} that rank-based graph tests take, such as
\code{GraphRankTest::rTests.base(R, sample1ID, sample2ID, perm)} or
\code{ringSeg::rcpd(R)}.
}
\usage{
graph_ranks(g, by = c("layer", "length", "rank"), sparse = FALSE,
            symmetrise = c("mean", "sum"))
}
\arguments{
\item{g}{a \code{"kmst"} graph from \code{\link{kmst}()} or
\code{\link{mst_edges}()} (\code{by = "layer"} needs the layer of each
edge: a graph built with \code{layers = TRUE}, or one of \eqn{k = 1}), or
a \code{"knn_graph"} from \code{\link{knn_graph}()}.}
\item{by}{left at its default, \code{"layer"} for a \code{"kmst"} graph
and \code{"rank"} for a \code{"knn_graph"}. \code{"layer"} (k-MST graphs):
each edge's rank is \eqn{k + 1} minus its layer,
so \eqn{k} for the edges of the minimum spanning tree and 1 for those of
the last layer. \code{"length"}: each edge's rank is the rank of its length
among the graph's \eqn{k(N - 1)}{k(N - 1)} edges, the shortest edge highest
(rank \eqn{k(N - 1)}{k(N - 1)}) and the longest 1; edges of equal length
share the mean of their ranks; for a \code{"knn_graph"}, among its edges
of positive rank by \code{"rank"} (all of them but, with ties kept, the
pairs that both ends rank 0). \code{"rank"} (nearest-neighbour graphs): the
ranks the ends give the edge, \eqn{k + 1} minus each neighbour's place
among its vertex's nearest (see \code{\link{knn_graph}}), combined by
\code{symmetrise}.}
\item{sparse}{\code{FALSE} for a base matrix of doubles; \code{TRUE} for a
symmetric sparse matrix of the \pkg{Matrix} package (a
\code{"dsCMatrix"}; \code{"dgCMatrix"} for a directed graph), which holds
only the edges of positive rank.}
\item{symmetrise}{for \code{by = "rank"} on a \code{"knn_graph"} of form
\code{"union"} or \code{"mutual"}: how the ranks the two ends give a pair
are combined, \code{"mean"} (RISE's form) or \code{"sum"} (RING's and
MATES'), an end that does not list the other giving 0. Given anywhere else
it is refused: it has no use there.}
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

\strong{Nearest-neighbour graphs.} With row \eqn{i} ranking the other
vertices by their distance to \eqn{i}, \eqn{r_{ij}}{r[i, j]} is
\eqn{k + 1} minus the place of \eqn{j}, clipped at 0, and
\code{by = "rank"} gives \eqn{(r_{ij} + r_{ji}) / 2}{(r[i, j] + r[j, i]) / 2}
(\code{"mean"}) or \eqn{r_{ij} + r_{ji}}{r[i, j] + r[j, i]} (\code{"sum"}) on
each pair of the graph, \eqn{r_{ij}}{r[i, j]} itself (row \eqn{i}, column
\eqn{j}, not symmetric) for a directed graph. Under \code{ties = "kept"}
the place is the mean of the places of the vertices at the same distance,
as R's \code{rank()} averages them, so that
\code{graph_ranks(knn_graph(z, k, ties = "kept"))} is the \code{"RgNN"}
matrix of \code{GraphRankTest::RISE()}, \code{by = "length"} its
\code{"RoNN"} matrix, and \code{symmetrise = "sum"} the matrix of
\code{ringSeg::ring_graph(D, k)} and of \pkg{MATES}' \code{"NNG"} views,
identical to the last bit, on continuous and tied data alike. Under
\code{"ordered"} and \code{"random"} each neighbour is ranked by its place
in the graph's own order. A pair whose tie group reaches so far past the
\code{k}-th nearest that the mean place is \eqn{k + 1} or more is ranked 0
by that end, as in those packages; a pair both ends rank 0 is in the graph
but carries no rank.

One exception: \code{ring_graph()} and \pkg{MATES} rank the similarity
\code{max(D) - D}, whose rounding merges distances a few units in the last
place apart (as values rounded to 0.1 give: \code{0.3 - 0.2} and
\code{0.1} are two doubles, \code{2 - (0.3 - 0.2)} and \code{2 - 0.1} one),
so on such data their ranks average pairs whose distances differ. zTal ranks the distances themselves: equal to
\code{ring_graph()} on continuous data and on whole-number data, and to
the exact ranks of \eqn{D} elsewhere.

The base matrix takes \eqn{8 N^2}{8 N^2} bytes (800 MB for
\eqn{N = 10000}); the sparse one about \eqn{12} bytes per edge and
\eqn{4 N} bytes more.
}
\value{
An \eqn{N \times N}{N-by-N} matrix of doubles, symmetric but for a directed
graph, a base matrix or (\code{sparse = TRUE}) a \code{"dsCMatrix"}
(\code{"dgCMatrix"} for a directed graph), with the vertex labels as
dimnames when the graph has them.
}
\seealso{\code{\link{kmst}}, \code{\link{knn_graph}}, \code{\link{first_layers}},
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
# Nearest-neighbour ranks: RISE's "RgNN" and "RoNN", RING's summed form.
gk <- knn_graph(round(rbind(x, y), 1), 10, ties = "kept")
Rg <- graph_ranks(gk)
Ro <- graph_ranks(gk, by = "length")
Rs <- graph_ranks(gk, symmetrise = "sum")
c(max(Rg), max(Rs))
}
