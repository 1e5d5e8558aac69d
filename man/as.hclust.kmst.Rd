\name{as.hclust.kmst}
\alias{as.hclust.kmst}
\title{The single-linkage dendrogram of a k-MST graph}
\description{
Turns the minimum spanning tree of a \code{"\link[=kmst-class]{kmst}"}
graph into the single-linkage dendrogram of the observations, an
\code{"hclust"} object: \code{plot()} draws it and
\code{\link[stats]{cutree}()} cuts the tree's longest edges, which is
clustering along the minimum spanning tree.
}
\usage{
\method{as.hclust}{kmst}(x, ...)
}
\arguments{
\item{x}{a \code{"kmst"} graph from \code{\link{mst_edges}},
\code{\link{kmst}} or \code{\link{first_layers}}.}
\item{...}{unused.}
}
\details{
Single linkage joins, at each step, the two clusters with the shortest
distance between them, and that distance is always the length of an edge of
a minimum spanning tree. So the dendrogram is built from the tree alone: its
edges from the shortest to the longest (Kruskal's method with a union-find
over the \eqn{n - 1}{n - 1} edges), in time of order
\eqn{n \log n}{n log n}, without the distances.

The tree is the graph's first layer when the layer of each edge is known
(\code{k = 1}, or \code{layers = TRUE}); otherwise all edges of the graph
are used, which gives the same dendrogram, since the graph holds a minimum
spanning tree. A later layer taken alone, \code{\link{one_layer}(g, j)}
with \eqn{j > 1}{j > 1}, is refused: it is not a minimum spanning tree.

A graph without its attribute \code{weight} (the edge lengths, which
give the heights), or whose attributes no longer agree with its edges, is
refused with a message naming the attribute.

The merge heights are those of \code{stats::hclust(d, "single")} on the
distances the graph was built from, the same doubles. Where the distances
are distinct the merges and the order are the same as well; with ties,
merges at one height may come in another order.
}
\value{
An object of class \code{"hclust"} (see \code{\link[stats]{hclust}}):
\code{merge} (observations as negative numbers, earlier merges as positive
ones), \code{height} (increasing), \code{order} (for drawing),
\code{labels} (the graph's labels, or \code{NULL}), \code{method}
(\code{"single"}), \code{call} (the call of \code{as.hclust()}) and
\code{dist.method}: the distance measure the graph records (attribute
\code{method}: the \code{method} of the \code{"dist"} object given to
\code{mst_edges()}, \code{"euclidean"} for \code{kmst()}), or \code{NULL}
when it records none, as for \code{stats::hclust()}.
}
\seealso{\code{\link[stats]{hclust}}, \code{\link[stats]{cutree}},
\code{\link{mst_edges}}, \code{\link{kmst-class}}}
\examples{
g <- kmst(scale(USArrests))
h <- as.hclust(g)
h
plot(h, cex = 0.6)
# four clusters: the three longest tree edges cut
table(cutree(h, 4))
all.equal(h$height, hclust(dist(scale(USArrests)), "single")$height)
}
