\name{kmst}
\alias{kmst}
\alias{kmst-class}
\alias{print.kmst}
\alias{summary.kmst}
\alias{print.summary.kmst}
\alias{as.matrix.kmst}
\alias{t.kmst}
\alias{as.igraph.kmst}
\title{The k-MST graph of mst_edges()}
\description{
\code{\link{mst_edges}} returns a \code{"kmst"} graph: the integer edge
matrix of \code{k} edge-disjoint minimum spanning trees over \code{n}
vertices, one edge per row, carrying what the bare matrix loses. These are
its methods; \code{\link{plot.kmst}} draws it.
}
\usage{
\method{print}{kmst}(x, ...)
\method{summary}{kmst}(object, ...)
\method{print}{summary.kmst}(x, ...)
\method{as.matrix}{kmst}(x, ...)
\method{t}{kmst}(x)
\method{as.igraph}{kmst}(x, ...)
}
\arguments{
\item{x, object}{a \code{"kmst"} graph (for \code{print.summary.kmst()}, its
summary).}
\item{...}{passed on to \code{print()} of the summary's tables; unused
otherwise.}
}
\details{
A \code{"kmst"} graph is an integer matrix of \eqn{m = k(n-1)}{m = k(n-1)}
rows and two columns with the attributes
\describe{
\item{\code{n}}{the number of vertices;}
\item{\code{k}}{the number of layers;}
\item{\code{labels}}{the vertex names (the \code{Labels} of the
\code{"dist"} object), or absent;}
\item{\code{layer}}{with \code{mst_edges(d, k, layers = TRUE)}: the layer of
each row, an integer from 1 to \code{k}; layer 1 is the minimum spanning
tree.}
}
Its class is \code{c("kmst", "matrix", "array")}, so \code{is.matrix()} is
\code{TRUE} and matrix methods such as \code{head()},
\code{as.data.frame()} and subsetting (\code{g[, 1]}, which drops the
attributes) work as on the bare matrix.

\code{as.matrix()} returns exactly the bare edge matrix (its only
attribute is \code{dim}), as the compiled code returns it and as earlier
versions of \code{mst_edges()} did; \code{unclass()} removes only the class
and keeps \code{n}, \code{k}, \code{labels} and \code{layer}, as it does
for any object. \code{t()} returns the transposed bare matrix.

\code{print()} shows the numbers of vertices, layers and edges, the range
and mean of the degrees, whether the vertices have labels and whether the
layer of each edge is recorded. \code{summary()} adds the degree
distribution and the edges by layer (when known).

\code{as.igraph()} is a method for the generic of \pkg{igraph}, available
when \pkg{igraph} is installed (\code{igraph::as.igraph(g)}): an undirected
graph on \code{n} vertices with the edges in row order, the labels as the
vertex attribute \code{name} and, when known, the layers as the edge
attribute \code{layer} (all 1 for \code{k = 1}). \code{\link{as_igraph}(g)}
does the same.
}
\value{
\code{print()}: \code{x}, invisibly. \code{summary()}: an object of class
\code{"summary.kmst"}, a list with \code{n}, \code{k}, \code{edges},
\code{degree} (a \code{summary()} of the degrees), \code{degree_counts}
(vertices by degree), \code{per_layer} (edges by layer, or \code{NULL}) and
\code{labels}. \code{as.matrix()}, \code{t()}: integer matrices.
\code{as.igraph()}: an \code{igraph} graph.
}
\seealso{\code{\link{mst_edges}}, \code{\link{plot.kmst}},
\code{\link{neighbours}}, \code{\link{as_igraph}}}
\examples{
g <- mst_edges(dist_exact(USArrests), k = 2, layers = TRUE)
g
summary(g)
identical(as.matrix(g), as.matrix(mst_edges(dist_exact(USArrests), 2)))
head(as.data.frame(g))
if (requireNamespace("igraph", quietly = TRUE)) {
  ig <- igraph::as.igraph(g)
  table(igraph::E(ig)$layer)
}
}
