\name{first_layers}
\alias{first_layers}
\alias{one_layer}
\title{Layers of a k-MST graph as graphs of their own}
\description{
\code{first_layers(g, j)} keeps the first \code{j} layers of a
\code{"\link[=kmst-class]{kmst}"} graph: the \code{j}-MST graph, the same
as building it with \code{k = j}. \code{one_layer(g, j)} keeps layer
\code{j} alone, a spanning tree. Both keep the number of vertices, the
labels and the edge lengths.
}
\usage{
first_layers(g, j)
one_layer(g, j)
}
\arguments{
\item{g}{a \code{"kmst"} graph that records the layer of each edge: built
with \code{layers = TRUE}, or with \code{k = 1}.}
\item{j}{a layer number from 1 to the graph's \code{k}.}
}
\details{
The graph's rows are grouped by layer only through its \code{layer}
attribute, which \code{mst_edges()} and \code{kmst()} record with
\code{layers = TRUE}; without it these functions refuse, with the mend
(build with \code{layers = TRUE}, or build the first \code{j} layers alone
with \code{mst_edges(d, j)}). Two cases need no layers: \code{j} equal to
\code{k} for \code{first_layers()} (the graph itself) and a graph of one
layer.

Since the layers are grown one after another, \code{first_layers(g, j)} is
\code{identical()} to \code{mst_edges(d, j, layers = TRUE)}, with the same
ties rule (and, for \code{ties = "random"}, the same seed).
\code{first_layers(g, 1)} is the minimum spanning tree, for example for
\code{\link{as.hclust.kmst}} or a plot of the tree alone.

\code{one_layer(g, j)} for \eqn{j > 1}{j > 1} is the minimum spanning tree
of the edges left free by layers 1 to \eqn{j - 1}{j - 1}, not of all pairs;
it is a \code{"kmst"} graph with \code{k = 1} that carries the attribute
\code{from_layer = j}, which \code{print()} and \code{plot()} show and
\code{as.hclust()} refuses.
}
\value{A \code{"kmst"} graph: the rows of \code{g} in those layers, in
their order, with their \code{weight} and (where \code{g} records it)
\code{layer}, and \code{n}, \code{labels}, \code{ties} and \code{method} of \code{g};
\code{k} is \code{j} for \code{first_layers()} and 1 for
\code{one_layer()}.}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst-class}}}
\examples{
x <- scale(USArrests)
g <- kmst(x, k = 3, layers = TRUE)
tree <- first_layers(g, 1)
tree
identical(first_layers(g, 2), kmst(x, k = 2, layers = TRUE))
sum(weights(one_layer(g, 2)))   # the second layer is longer than the tree
sum(weights(tree))
}
