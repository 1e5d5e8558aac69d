\name{neighbours}
\alias{neighbours}
\alias{graph_x5}
\title{Neighbour lists and the triangle-based graph count}
\description{
Measures a graph given as a \code{"\link[=kmst-class]{kmst}"} graph or an edge matrix:
\code{neighbours()} lists the neighbours of every vertex, \code{graph_x5()}
returns three times the number of triangles.
}
\usage{
neighbours(edges, n = NULL, labels = FALSE)
graph_x5(edges, n = NULL)
}
\arguments{
\item{edges}{a \code{"kmst"} graph from \code{\link{mst_edges}}, a
\code{"\link[=knn_graph-class]{knn_graph}"} (for its directed form,
\code{neighbours()} lists each vertex's own nearest, nearest first, and
\code{graph_x5()} counts the triangles of the pairs it joins), or an edge
matrix: a matrix of two columns, one undirected edge per row between
vertices numbered 1 to \code{n}, of integers or whole-valued doubles (for
example \code{cbind(from, to)}). \code{neighbours()} allows self-loops;
\code{graph_x5()} refuses them.}
\item{n}{the number of vertices (at least 1 for \code{neighbours()}, at least
2 for \code{graph_x5()}). A \code{"kmst"} graph carries it, so \code{n} can be
left out (if given, it must agree); a bare edge matrix needs it.}
\item{labels}{\code{FALSE} (the default) to list the neighbours by vertex
number, \code{TRUE} to list them by their labels, for a \code{"kmst"} graph
that has labels.}
}
\details{
Rows are read in order and never sorted or merged; either endpoint may be
the smaller one.

In the neighbour lists a vertex's neighbours stand in row order: for every
row that has the vertex as an endpoint, the other endpoint. A self-loop
lists its vertex twice, side by side, and a repeated row counts once per
occurrence.

\code{graph_x5()} orients each edge from the endpoint of lower degree (ties:
lower vertex number) and counts every triangle once from its first corner.
For a graph without repeated rows the result is three times the number of
triangles. Repeated rows are kept: a triangle whose corners come
\eqn{x, y, z}{x, y, z} in that order counts \eqn{m_{xy} m_{yz}}{m(x,y) * m(y,z)}
times, where \eqn{m_{pq}}{m(p,q)} is the number of rows joining \eqn{p}{p}
and \eqn{q}{q}.

The shape of \code{edges} and the value of \code{n} are checked in R first: a
vector, a matrix of other than two columns (\code{t()} turns a two-row one
around), a non-numeric matrix or a missing or disagreeing \code{n} is
refused with a message saying so. Endpoints are checked by the compiled
code's own pass over the rows; when one is missing, not whole or outside 1
to \code{n} (or, for \code{graph_x5()}, a row joins a vertex to itself) the
message names the rows. The compiled code's own messages remain for what
only it meets: \code{"Adjacency degree too large"} (more than
\eqn{2^{31} - 1}{2^31 - 1} edge ends at one vertex).
}
\value{
\code{neighbours()}: a list of \code{n} double vectors, named by the
labels of a \code{"kmst"} graph that has them, without names otherwise;
element \eqn{j}{j} holds the neighbours of vertex \eqn{j}{j} and has length
equal to its degree (length 0 for a vertex on no edge). The elements hold
vertex numbers even when the list is named by labels: with labels that are
numbers themselves (the row names of \code{na.omit(airquality)}, say) the
element named \code{"7"} is vertex 5 and lists vertex numbers, not labels.
With \code{labels = TRUE} the elements are character vectors of the
neighbours' labels instead, in the same order.

\code{graph_x5()}: a double scalar. Where three times the count would no
longer be exact in a double (more than 3002399751580330 triangles, the whole
part of \eqn{2^{53}/3}{2^53 / 3}, which only repeated rows can reach) it
stops with a message saying so instead of returning a number.
}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst-class}}, \code{\link{as_igraph}}}
\examples{
e <- rbind(c(1, 2), c(2, 3), c(1, 3), c(3, 4))
neighbours(e, 4)
graph_x5(e, 4)   # one triangle: 3

# Three minimum spanning tree layers over the iris measurements: n comes
# with the graph.
x <- scale(as.matrix(iris[, 1:4]))
k3 <- mst_edges(dist_exact(x), k = 3, ties = "fixed")
graph_x5(k3) / 3   # triangles
table(lengths(neighbours(k3)))   # degrees

# Outlier screening: vertices whose tree edges are all long.  Each edge
# counts for both its ends; every vertex is on the tree.
tree <- mst_edges(dist_exact(x), ties = "fixed")
len <- weights(tree)
shortest <- tapply(c(len, len), c(tree[, 1], tree[, 2]), min)
head(order(shortest, decreasing = TRUE))

# Lists named by the labels of a labelled graph, holding vertex numbers or,
# with labels = TRUE, the neighbours' labels
g <- kmst(USArrests, k = 2)
head(neighbours(g), 3)
head(neighbours(g, labels = TRUE), 3)
}
