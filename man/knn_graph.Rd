\name{knn_graph}
\alias{knn_graph}
\title{The exact k-nearest-neighbour graph, with a stated tie rule}
\description{
Each vertex's \code{k} nearest other vertices, exactly, by the package's
Euclidean distances of the observations (the doubles that
\code{\link{dist_exact}(x)} holds) or by the values of a \code{"dist"}
object of any dissimilarity (Manhattan, Bray-Curtis, ...), with equal
distances settled by a rule chosen by argument, as a
\code{"\link[=knn_graph-class]{knn_graph}"}: the edge matrix, with the
length of each edge and the rank each end gives it. It feeds the
edge-count tests (\pkg{gTests}' \code{g.tests()}) and, through
\code{\link{graph_ranks}}, the rank tests that take nearest-neighbour
ranks: \pkg{GraphRankTest}'s \code{RISE()} (\code{"RgNN"}, \code{"RoNN"}),
\pkg{ringSeg}'s \code{rcpd()} and \pkg{MATES}' nearest-neighbour views.
}
\usage{
knn_graph(x, k, ties = c("ordered", "kept", "random"),
          form = c("union", "mutual", "directed"), distinct = FALSE, ...)
}
\arguments{
\item{x}{the observations, as \code{\link{dist_exact}} takes them (a
numeric matrix, a data frame of numeric columns or a numeric vector, one
row per observation), or a \code{"dist"} object, whose values are read as
they are.}
\item{k}{the number of nearest neighbours of each vertex, a whole number
from 1 to \eqn{n - 1} (\eqn{K - 1} over the \eqn{K} distinct rows with
\code{distinct = TRUE}). RING takes \code{round(n^0.65)} by default,
MATES \code{round(n^0.8)}, RISE 10.}
\item{ties}{how neighbours at equal distances are settled (a unique
abbreviation is taken):
\describe{
\item{\code{"ordered"}}{by the total order of the lengths: length, then
vertex number. Each vertex lists exactly \code{k}; each neighbour's rank
is \eqn{k + 1} minus its place.}
\item{\code{"kept"}}{every vertex no further than the \code{k}-th nearest:
no vertex tied with the \code{k}-th is left out, so a list can be longer
than \code{k}. Each neighbour's rank is \eqn{k + 1} minus the mean of the
places of the vertices at its distance (the averaged ranks of
\code{rank()}), clipped at 0, as RISE, RING and MATES rank the rows of
their matrices. This is the rule for their ranks on tied data.}
\item{\code{"random"}}{at random: the \code{"ordered"} graph of the
vertices numbered in a random order, numbered back. The order is one
\code{sample.int(n)} from R's generator, drawn as
\code{kmst(ties = "random")} draws it, so \code{set.seed()} makes the graph
reproducible. Each neighbour is ranked by its place in that order. This is
the rule for an edge-count test on tied data.}
}}
\item{form}{which pairs are edges: \code{"union"}, a pair where either end
lists the other (the k-NN graph of the edge-count tests and of RISE);
\code{"mutual"}, where both do; \code{"directed"}, one edge from each
vertex to each of its nearest.}
\item{distinct}{\code{TRUE} for the graph over the distinct rows of
\code{x}, as \code{\link{kmst}(x, k, distinct = TRUE)} builds it: one vertex
per distinct row, numbered by the values, with the count of each
(\code{attr(g, "counts")}) and the vertex of each observation
(\code{attr(g, "vertex")}); for a \code{"dist"} object, over the groups of
observations at distance 0, numbered by their distances as
\code{\link{mst_edges}(d, k, distinct = TRUE)} numbers them.}
\item{...}{kept for arguments to come: anything given here is refused,
so that a misspelt argument name does not pass unseen.}
}
\details{
\strong{Exact.} Every distance is the one \code{dist_exact(x)} holds for
the pair (for observations) or the object's own value (for a
\code{"dist"} object), and every list is the exact one in the order above:
no approximate search, no tolerance. Both ends of a pair see the same
length. With distinct distances the three tie rules give one graph.

\strong{Ties.} On tied data (rounded values, counts, repeated rows) nearest
neighbours differ between engines in which of the equal neighbours they
take (RANN, for one, takes them in index order). When \code{ties} is left
at its default and the \code{k}-th nearest of some vertex ties with the
next, \code{knn_graph()} says so in a message of class
\code{"zTal_ties_message"}: the vertex numbers then chose among them.
\code{ties = "ordered"} given explicitly keeps that choice without the
message. The print method says for how many vertices the tie rule chose.

\strong{How.} The nearest lists come in blocks of rows through the
package's distance routine, never all \eqn{n^2} distances at once: the
graph takes memory of the order of \eqn{n k}. With \code{ties = "kept"} or
\code{"random"} the vertices whose \eqn{(k+1)}-th nearest ties with the
\code{k}-th are asked for more (twice as many each round) until their list
ends past the tie. The work goes through the \pkg{future} framework when
\pkg{future.apply} is installed (the plan is the user's; the graph does not
depend on it), with progress through \pkg{progressr} when handlers are
set.

\strong{Refusals.} Non-finite observations or distances, distances that
overflow to \code{Inf}, rows that differ but whose distance underflows to 0,
and every argument out of its range are refused with a classed error (see
\link{zTal-conditions}) that names the value and the mend.
}
\value{
A \code{"\link[=knn_graph-class]{knn_graph}"}: the integer edge matrix
(\code{as.matrix(g)}: for \code{form = "directed"} one row per vertex and
neighbour, vertex by vertex, nearest first; for \code{"union"} and
\code{"mutual"} each pair once, the smaller vertex first, rows by the
smaller then the larger vertex), with the lengths (\code{weights(g)}), the
ranks, the tie rule and the vertex labels (the row names of \code{x} or the
\code{Labels} of the \code{"dist"} object).
}
\section{The consumers}{
With \code{z} the pooled samples (the first \code{m} of \code{N} rows from
the first sample) and \code{x} observations in time order:
\describe{
\item{RISE, \code{"RgNN"}}{\code{GraphRankTest::rTests.base(graph_ranks(knn_graph(z, k, ties = "kept")), 1:m, (m + 1):N)}}
\item{RISE, \code{"RoNN"}}{the same with \code{graph_ranks(g, by = "length")}}
\item{RING}{\code{ringSeg::rcpd(graph_ranks(knn_graph(x, k, ties = "kept"), symmetrise = "sum"))};
\code{graph_ranks()} equals \code{ringSeg::ring_graph(D, k)} on data whose
distances do not differ by a few units in the last place (see
\code{\link{graph_ranks}}).}
\item{MATES, a nearest-neighbour view}{\code{graph_ranks(knn_graph(stats::dist(z^i, "manhattan"), K, ties = "kept"), symmetrise = "sum")}
for view \code{i}, \code{K = round(N^0.8)}, into \code{MATES::MATES_test()}.}
\item{gTests}{\code{gTests::g.tests(as.matrix(knn_graph(z, k, ties = "random")), 1:m, (m + 1):N)}}
}
Each of those packages builds its graph or ranks from the full
\eqn{N \times N}{N-by-N} matrix in R and takes a dense matrix of ranks
(0.8 GB at \eqn{N = 10,000}): on a machine of 24 GB, fed by zTal,
\code{rTests.base()} stops for memory at about \eqn{N = 30,000},
\code{rcpd()} at about 19,000 and \code{MATES_test()} (4 views) at about
14,000; their own builds at about 19,000, 15,000 and 9,000 (the package's
README and \file{bench/README.md}). \code{graph_ranks(g, sparse = TRUE)}
holds the ranks in memory of the order of the edges.
}
\seealso{\code{\link{knn_graph-class}} (the graph and its methods),
\code{\link{graph_ranks}} (its ranks), \code{\link{kmst}} (the k-MST
graph), \code{\link{neighbours}}, \code{\link{plot.kmst}} (its picture).}
\examples{
set.seed(1)
x <- matrix(rnorm(200 * 3), ncol = 3)
g <- knn_graph(x, 5)
g
head(as.matrix(g))
table(lengths(neighbours(g)))

# Tied data: the rule is the user's choice.
z <- round(x, 1)
gk <- knn_graph(z, 5, ties = "kept")        # every vertex tied with the 5th
table(attr(gk, "listed"))                   # list sizes
set.seed(2)
gr <- knn_graph(z, 5, ties = "random")      # settled at random

# Any dissimilarity.
knn_graph(stats::dist(z, "manhattan"), 5, ties = "kept", form = "mutual")

# RISE's default ranks ("RgNN") on two samples.
R <- graph_ranks(knn_graph(rbind(x[1:100, ], x[101:200, ] + 0.3), 10, ties = "kept"))
if (requireNamespace("GraphRankTest", quietly = TRUE)) {
  GraphRankTest::rTests.base(R, 1:100, 101:200)
}
}
