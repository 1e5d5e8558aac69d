\name{zTal-package}
\alias{zTal-package}
\alias{zTal}
\docType{package}
\title{zTal: exact distances, k-MST graphs and graph counts}
\description{
zTal builds graphs over observations from their pairwise distances and
measures graphs given as edge lists, in compiled code that gives the same
bits on every machine. It serves graph-based methods on thousands to tens
of thousands of observations: two-sample and change-point tests built on
k-MST graphs, clustering along a minimum spanning tree, and outlier
screening by degree or by long tree edges.
}
\section{Which function when}{
\describe{
\item{You have observations (a numeric matrix, a data frame of numeric
columns, a numeric vector, a matrix of the \pkg{Matrix}
package):}{\code{\link{dist_exact}(x)} gives their Euclidean distances as a
\code{"dist"} object with the values and attributes of
\code{stats::dist(x)} (all but \code{call}, which records its own call),
much faster. Use \code{\link{dist_reference}} only
to compare computation variants (fused multiply-add, row-major staging); it
returns \code{NULL} on non-finite data. \code{\link{kmst}(x, k)} goes
straight to the graph.}
\item{You have a \code{"dist"} object (from \code{dist_exact()},
\code{stats::dist()} or any other distance):}{\code{\link{mst_edges}(d, k)}
gives the graph of \code{k} edge-disjoint minimum spanning trees as a
\code{"\link[=kmst-class]{kmst}"} object, with the length of each edge;
\code{layers = TRUE} records the layer of each edge. With tied distances
(rounded data, counts, scales) use \code{ties = "random"} for a test on the
graph, so that the order of the rows does not decide edges; for data with
repeated rows, \code{kmst(x, k, distinct = TRUE)} builds the graph over the
distinct rows, fixed by their values, for the discrete-data tests
(\code{\link{group_counts}}). Distances in a
bare vector (in the layout of a \code{"dist"} object) become one with
\code{structure(v, Size = n, class = "dist")}.}
\item{You want each observation's nearest neighbours (RISE's default
ranks, RING, MATES, k-NN edge-count tests):}{\code{\link{knn_graph}(x, k)}
gives the exact k-NN graph from observations or any \code{"dist"} object,
with equal distances settled by a stated rule (\code{ties = "kept"} for
the averaged ranks of the rank tests, \code{"random"} for an edge-count
test on tied data); \code{\link{graph_ranks}} gives its ranks, dense or
sparse.}
\item{You have a full square matrix of weights, perhaps not
symmetric:}{\code{\link{mst_adjacency}(w, k)} gives the same layers as a 0/1
adjacency matrix. A symmetric distance matrix can also go to
\code{mst_edges(as.dist(w), k)}.}
\item{You have a graph (a \code{"kmst"} object or a two-column edge
matrix):}{\code{\link{neighbours}} lists each vertex's neighbours,
\code{\link{graph_x5}} counts triangles (three times their number),
\code{\link[=plot.kmst]{plot}} and \code{\link[=plot.kmst]{lines}} draw a
\code{"kmst"} graph, \code{\link{as_igraph}} or \code{igraph::as.igraph()}
hand it to \pkg{igraph} (weighted by the edge lengths),
\code{\link[=as.hclust.kmst]{as.hclust}} gives the single-linkage
dendrogram (clusters by \code{cutree()}), \code{\link{first_layers}} and
\code{\link{one_layer}} take layers out of it, \code{weights()} gives the
edge lengths, \code{\link{graph_ranks}} the symmetric matrix of edge ranks
(by layer or by length) that rank-based graph tests take.}
\item{You have two samples on a graph:}{\code{\link{edge_count_test}(g,
groups)} gives the edge-count tests of \pkg{gTests} (and, on a graph over
distinct values, their discrete-data forms), \code{\link{rank_test}(R,
groups)} the rank test RISE from \code{graph_ranks(g, sparse = TRUE)}: the
consumers' statistics and p-values, at any size.}
}
}
\section{Exactness}{
Every distance is summed coordinate by coordinate in one fixed order of IEEE
double operations, without fused multiply-adds, whatever the compiler
flags; every tie between equal weights in the spanning trees is settled by
fixed rules. The same input therefore gives the same bits and the same
graph on every machine.
}
\section{Errors}{
The R functions check their arguments before the compiled code runs, and
their messages name the argument, what was given and how to mend it, for
example \dQuote{`k` must be a single whole number from 1 to 75 (floor(n/2)
for n = 150), not 2.5}. What only a pass over the data can find (a
non-finite value, an endpoint out of range) is found by the compiled code's
own pass and then named in the message. A few messages come from the
compiled code as they are, such as the one for layers that the free edges
cannot complete, which is followed by the largest \code{k} that builds and
the functions that take a graph of your own (see \code{\link{mst_edges}}). Every refusal names the call that the user made.
}
\references{
Prim, R. C. (1957). Shortest connection networks and some generalizations.
\emph{Bell System Technical Journal}, 36(6), 1389--1401.

Friedman, J. H. and Rafsky, L. C. (1979). Multivariate generalizations of
the Wald-Wolfowitz and Smirnov two-sample tests. \emph{The Annals of
Statistics}, 7(4), 697--717.

Chen, H. and Friedman, J. H. (2017). A new graph-based two-sample test for
multivariate and object data. \emph{Journal of the American Statistical
Association}, 112(517), 397--409.
}
\seealso{
\code{vignette("zTal")} goes from a data frame to a k-MST graph, its plot,
the choice of \code{k} and a graph-based two-sample test.
\code{\link{zTal-conditions}} gives the classes of the package's refusals,
for code that catches one kind.
}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
g <- mst_edges(d, k = 3, layers = TRUE, ties = "fixed")
g
summary(lengths(neighbours(g)))
graph_x5(g) / 3   # triangles
plot(g, x)
}
