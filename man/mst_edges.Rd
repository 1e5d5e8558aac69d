\name{mst_edges}
\alias{mst_edges}
\alias{mst_adjacency}
\title{k edge-disjoint minimum spanning tree layers}
\description{
Grows \code{k} minimum spanning trees one after another over the same
vertices, each from the edges that the earlier ones left free, and returns
their union: as a \code{"\link{kmst}"} graph from a \code{dist} object
(\code{mst_edges()}), or as a 0/1 adjacency matrix from a full weight matrix
(\code{mst_adjacency()}). Ties between equal weights are settled by fixed
rules, so the same input always gives the same trees.
}
\usage{
mst_edges(d, k = 1L, layers = FALSE)
mst_adjacency(w, k = 1L)
}
\arguments{
\item{d}{a \code{"dist"} object, such as \code{\link{dist_exact}(x)} or
\code{stats::dist(x)}, or a numeric vector in the same layout (the
\eqn{n(n-1)/2}{n(n-1)/2} values of \eqn{n} observations); every value
finite. A square matrix is refused: use \code{as.dist(m)} for a symmetric
matrix of distances, or \code{mst_adjacency(m)} for a full matrix of
weights.}
\item{w}{a square numeric matrix of finite weights. It need not be
symmetric: a vertex \code{u} already in a tree weighs a vertex \code{v}
outside it by \code{w[u, v]}. The diagonal must be finite too but is
otherwise not used.}
\item{k}{the number of layers: a single whole number from 1 to
\eqn{\lfloor n/2 \rfloor}{floor(n/2)} for \eqn{n} vertices. A larger
\code{k} can never be built (after \eqn{\lfloor n/2 \rfloor}{floor(n/2)}
layers fewer than \eqn{n - 1} free edges remain) and is refused at once.}
\item{layers}{\code{TRUE} to record the layer of each edge in the
attribute \code{layer}; see Details for its cost.}
}
\details{
Every layer is grown by Prim's method from the last vertex. A layer is a
minimum spanning tree of the edges that no earlier layer used, so layer 1
is a minimum spanning tree of the whole graph and \code{mst_edges(d, 1)}
gives it. When the free edges cannot connect all vertices (this can happen
below \eqn{\lfloor n/2 \rfloor}{floor(n/2)}, for example when many weights
are equal) the call stops with \dQuote{The graph constructor could not
produce `k` complete edge-disjoint MST layers; set a smaller `k` or supply
your own graph explicitly.}

The compiled code forgets which layer an edge came from. Since every call
grows the same layers one after another, \code{layers = TRUE} finds the
layer of each edge from calls with \eqn{1, \dots, k}{1, ..., k} layers: the
edges that the call with \eqn{j}{j} layers adds to the one with
\eqn{j - 1}{j - 1} form layer \eqn{j}{j}. That is about
\eqn{k(k+1)/2}{k(k+1)/2} layer builds instead of \eqn{k}{k}: measured at
\eqn{n = 1000}{n = 1000} and \eqn{n = 4000}{n = 4000}, about 2.2 to 2.6
times the time of \code{layers = FALSE} for \eqn{k = 3}{k = 3} and 3.6 to
5 times for \eqn{k = 5}{k = 5} (nothing extra for \eqn{k = 1}{k = 1}).

Non-finite distances or weights are found by the compiled code's pass over
them, before any layer is built; the message then names the pairs or
entries concerned.

Memory use is about \eqn{9 n^2} bytes for \eqn{n} vertices, whatever
\code{k} is. The computation can be interrupted between layers.
}
\value{
\code{mst_edges()}: a \code{"\link{kmst}"} graph. It is the integer matrix
of \code{k * (n - 1)} rows and two columns, one edge per row with the
smaller vertex number first, rows ordered by the larger then the smaller
vertex number, with the attributes \code{n} (the number of vertices),
\code{k}, \code{labels} (the \code{Labels} of \code{d}, if any) and, with
\code{layers = TRUE}, \code{layer} (an integer from 1 to \code{k} for each
row). \code{as.matrix()} of it is the bare integer matrix (dimensions only),
as earlier versions returned; \code{unclass()} keeps the attributes. It can
be passed to \code{\link{neighbours}}, \code{\link{graph_x5}},
\code{\link{as_igraph}} (which take \code{n} from it), to
\code{igraph::graph_from_edgelist(g, directed = FALSE)} or, as
\code{Matrix::sparseMatrix(i = g[, 1], j = g[, 2], dims = c(n, n))}, to
\pkg{Matrix}.

\code{mst_adjacency()}: a symmetric \eqn{n \times n}{n x n} double matrix
with 1 for an edge of some layer and 0 elsewhere, with the dimnames of
\code{w}.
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
\seealso{\code{\link{kmst}} for the methods of the result,
\code{\link{plot.kmst}} to draw it, \code{\link{dist_exact}},
\code{\link{neighbours}}, \code{vignette("zTal")}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
g <- mst_edges(dist_exact(x), k = 2, layers = TRUE)
g
head(g)
table(attr(g, "layer"))

# the same edges as a bare matrix, and as an adjacency matrix
e <- as.matrix(g)
a <- mst_adjacency(as.matrix(dist(x)), k = 2)
all(a[e] == 1)
}
