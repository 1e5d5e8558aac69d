\name{plot.kmst}
\alias{plot.kmst}
\alias{lines.kmst}
\title{Draw a k-MST graph}
\description{
Draws a \code{"\link{kmst}"} graph over the positions of its vertices, with
the first layer (the minimum spanning tree) set apart from the later layers.
\code{plot()} starts a new plot; \code{lines()} adds the edges to an open
one. Base graphics only.
}
\usage{
\method{plot}{kmst}(x, y, d = NULL, col = c("#0072B2", "#E69F00"),
     lwd = c(1.6, 0.8), vertex.col = "grey25", pch = 19, cex = 0.4,
     legend = "bottomleft", main = NULL, xlab = NULL, ylab = NULL,
     asp = 1, ...)
\method{lines}{kmst}(x, y, d = NULL, col = c("#0072B2", "#E69F00"),
      lwd = c(1.6, 0.8), ...)
}
\arguments{
\item{x}{a \code{"kmst"} graph from \code{\link{mst_edges}}.}
\item{y}{the positions of the vertices, one row per vertex: the observations
that the distances came from (a numeric matrix or data frame; with more than
two columns their first two principal components are drawn, from
\code{stats::prcomp(y)}), a two-column layout (used as it is), or the
\code{"dist"} object (drawn by classical scaling, \code{stats::cmdscale()},
which takes time of order \eqn{n^3}{n^3}: for more than a few thousand
vertices pass the observations).}
\item{d}{the \code{"dist"} object the graph was built from, used only when
the graph does not record its layers (see Details).}
\item{col, lwd}{colours and widths of the first layer's edges and of the
later layers' edges.}
\item{vertex.col, pch, cex}{colour, symbol and size of the vertices (one
value, or one per vertex, for example by group).}
\item{legend}{where to put the legend (a keyword of
\code{\link[graphics]{legend}}), or \code{FALSE} for none.}
\item{main, xlab, ylab, asp}{title, axis labels and aspect ratio; by default
a title with \code{k}, \code{n} and the number of edges, and axis labels
naming the principal components or the layout's columns.}
\item{...}{further arguments to \code{plot()} of the frame
(\code{plot.kmst()}) or to \code{\link[graphics]{segments}}
(\code{lines.kmst()}).}
}
\details{
The later layers are drawn first and the first layer on top of them. The
layer of each edge comes from the graph's \code{layer} attribute
(\code{mst_edges(d, k, layers = TRUE)}); for \code{k = 1} every edge is in
the first layer. Otherwise, when \code{d} is given, the first layer is found
again as \code{mst_edges(d, 1)}, which is exactly the first layer of every
\code{mst_edges(d, k)}; \code{d} is refused when that tree is not part of
the graph. Without either, all edges are drawn alike and the legend says
that the layers are not recorded.
}
\value{The two-column matrix of vertex positions drawn, invisibly.}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
g <- mst_edges(d, k = 3, layers = TRUE)
plot(g, x, vertex.col = c("#CC79A7", "#009E73", "#56B4E9")[iris$Species])

# a bare graph: the distances give the first layer
plot(mst_edges(d, 3), x, d = d, legend = FALSE)

# over an open plot of the first two measurements
plot(x[, 1:2], pch = 19, cex = 0.5)
lines(mst_edges(d), x[, 1:2])
}
