\name{plot.kmst}
\alias{plot.kmst}
\alias{lines.kmst}
\title{Draw a k-MST graph}
\description{
Draws a \code{"\link[=kmst-class]{kmst}"} graph over the positions of its vertices, with
the first layer (the minimum spanning tree) set apart from the later layers.
\code{plot()} starts a new plot; \code{lines()} adds the edges to an open
one. Base graphics only.
}
\usage{
\method{plot}{kmst}(x, y, d = NULL, col = "grey25",
     edge.col = c("#0072B2", "#E69F00"), lwd = c(1.6, 0.8), pch = 19,
     cex = 0.4, labels = FALSE, legend = "bottomleft", main,
     xlab = NULL, ylab = NULL, asp = 1, vertex.col = NULL, ...)
\method{lines}{kmst}(x, y, d = NULL, col = c("#0072B2", "#E69F00"),
      lwd = c(1.6, 0.8), ...)
}
\arguments{
\item{x}{a \code{"kmst"} graph from \code{\link{mst_edges}} or
\code{\link{kmst}}.}
\item{y}{the positions of the vertices, one row per vertex: the observations
that the distances came from (a numeric matrix or data frame; with more than
two columns their first two principal components are drawn, from
\code{stats::prcomp(y)}), a two-column layout (used as it is), or the
\code{"dist"} object (drawn by classical scaling, \code{stats::cmdscale()},
which takes time of order \eqn{n^3}{n^3}: for more than a few thousand
vertices pass the observations).}
\item{d}{the \code{"dist"} object the graph was built from, used only when
the graph does not record its layers (see Details).}
\item{col}{in \code{plot()}, the colours of the vertices: one colour, one
per vertex, or a factor with one value per vertex (for example the sample
each observation comes from), whose groups are then coloured from a
palette that colour-blind readers can tell apart and named in the legend.
In \code{lines()}, which draws edges only, the colours of the first
layer's edges and of the later layers' edges.}
\item{edge.col, lwd}{colours and widths of the first layer's edges and of
the later layers' edges (\code{lwd} also in \code{lines()}).}
\item{pch, cex}{symbol and size of the vertices (one value, or one per
vertex).}
\item{labels}{text written above the vertices: \code{FALSE} (none),
\code{TRUE} (the graph's labels, or the vertex numbers when it has none) or
a character vector with one label per vertex.}
\item{legend}{where to put the legend, a keyword of
\code{\link[graphics]{legend}} (\code{"bottomleft"}, \code{"topright"},
...), or \code{FALSE} for none. It names the kinds of edge and, when
\code{col} is a factor, the groups.}
\item{main}{the title; by default one with \code{k}, \code{n} and the
number of edges. \code{main = NULL} draws no title, as in base graphics.}
\item{xlab, ylab, asp}{axis labels and aspect ratio; by default axis
labels naming the principal components or the layout's columns.}
\item{vertex.col}{the earlier name of \code{col} for the vertices; when
given, it is used in place of \code{col}.}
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
the graph, and for a graph built with \code{ties = "random"}, whose first
layer the distances alone do not fix. Without either, all edges are drawn alike and the legend says
that the layers are not recorded.
}
\value{The two-column matrix of vertex positions drawn, invisibly.}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst-class}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
g <- mst_edges(d, k = 3, layers = TRUE, ties = "fixed")
plot(g, x, col = iris$Species, legend = "topright")

# labels at the vertices, no title
us <- kmst(scale(USArrests), k = 2, layers = TRUE)
plot(us, scale(USArrests), labels = TRUE, main = NULL, legend = FALSE)

# a bare graph: the distances give the first layer
plot(mst_edges(d, 3, ties = "fixed"), x, d = d, legend = FALSE)

# over an open plot of the first two measurements
plot(x[, 1:2], pch = 19, cex = 0.5)
lines(mst_edges(d, ties = "fixed"), x[, 1:2])
}
