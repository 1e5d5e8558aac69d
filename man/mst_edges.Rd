\name{mst_edges}
\alias{mst_edges}
\alias{mst_adjacency}
\title{k edge-disjoint minimum spanning tree layers}
\description{
Grows \code{k} minimum spanning trees one after another over the same
vertices, each from the edges that the earlier ones left free, and returns
their union: as an edge matrix from a \code{dist} object
(\code{mst_edges()}), or as a 0/1 adjacency matrix from a full weight matrix
(\code{mst_adjacency()}). Ties between equal weights are settled by fixed
rules, so the same input always gives the same trees.
}
\usage{
mst_edges(d, k = 1L)
mst_adjacency(w, k = 1L)
}
\arguments{
\item{d}{a \code{"dist"} object, such as \code{\link{dist_exact}(x)} or
\code{stats::dist(x)}, or a numeric vector in the same layout; every value
finite.}
\item{w}{a square numeric matrix of finite weights. It need not be
symmetric: a vertex \code{u} already in a tree weighs a vertex \code{v}
outside it by \code{w[u, v]}. The diagonal must be finite too but is
otherwise not used.}
\item{k}{the number of layers, at least 1 and below the number of
vertices.}
}
\details{
Every layer is grown by Prim's method from the last vertex. A layer is a
minimum spanning tree of the edges that no earlier layer used; when those
edges cannot connect all vertices the call stops with \dQuote{The graph
constructor could not produce `k` complete edge-disjoint MST layers; set a
smaller `k` or supply your own graph explicitly.} This always happens for
\code{k} above half the number of vertices.

Memory use is about \eqn{9 n^2} bytes for \eqn{n} vertices, whatever
\code{k} is. The computation can be interrupted between layers.
}
\value{
\code{mst_edges()}: an integer matrix of \code{k * (n - 1)} rows and two
columns, one edge per row with the smaller vertex number first, rows ordered
by the larger then the smaller vertex number. It can be passed to
\code{\link{neighbours}}, \code{\link{graph_x5}} or
\code{igraph::graph_from_edgelist()}.

\code{mst_adjacency()}: a symmetric \eqn{n \times n}{n x n} double matrix
with 1 for an edge of some layer and 0 elsewhere.
}
\seealso{\code{\link{dist_exact}}, \code{\link{neighbours}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
e <- mst_edges(dist_exact(x), k = 2)
dim(e)
head(e)

a <- mst_adjacency(as.matrix(dist(x[1:10, ])), k = 2)
rowSums(a)
}
