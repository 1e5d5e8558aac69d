\name{neighbours}
\alias{neighbours}
\alias{graph_x5}
\title{Neighbour lists and the triangle-based graph count}
\description{
Measures a graph given as an edge matrix: \code{neighbours()} lists the
neighbours of every vertex, \code{graph_x5()} returns three times the
number of triangles.
}
\usage{
neighbours(edges, n)
graph_x5(edges, n)
}
\arguments{
\item{edges}{an edge matrix of two columns, one undirected edge per row
between vertices numbered 1 to \code{n}, such as the result of
\code{\link{mst_edges}}. \code{neighbours()} takes integer or whole-valued
double matrices and allows self-loops; \code{graph_x5()} takes integer
matrices (whole-valued double ones are converted) and refuses self-loops.
Only the values are read: any vector of even length \eqn{2m}{2m} is taken
as \eqn{m}{m} rows, first endpoints first.}
\item{n}{the number of vertices: at least 1 for \code{neighbours()}, at
least 2 for \code{graph_x5()}.}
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

Bad input stops with one of the messages \code{"Invalid adjacency input"}
(\code{n} below 1, \code{edges} not numeric or of odd length),
\code{"Invalid adjacency endpoint"} (an endpoint missing, not whole or
outside 1 to \code{n}), \code{"Adjacency degree too large"} (more than
\eqn{2^{31} - 1}{2^31 - 1} edge ends at one vertex), \code{"Invalid
graph-count input"} (\code{n} below 2, \code{edges} not an integer matrix
or of odd length) and \code{"Invalid graph endpoint"} (an endpoint missing
or outside 1 to \code{n}, or a self-loop).
}
\value{
\code{neighbours()}: a list of \code{n} double vectors without names;
element \eqn{j}{j} holds the neighbours of vertex \eqn{j}{j} and has length
equal to its degree (length 0 for a vertex on no edge).

\code{graph_x5()}: a double scalar, or \code{NULL} for matrices of
\eqn{2^{31}}{2^31} rows or more, and where the count would no longer be
exact in a double.
}
\seealso{\code{\link{mst_edges}}}
\examples{
e <- rbind(c(1, 2), c(2, 3), c(1, 3), c(3, 4))
neighbours(e, 4)
graph_x5(e, 4)   # one triangle: 3

# Three minimum spanning tree layers over the iris measurements.
x <- scale(as.matrix(iris[, 1:4]))
k3 <- mst_edges(dist_exact(x), k = 3)
graph_x5(k3, nrow(x)) / 3   # triangles
table(lengths(neighbours(k3, nrow(x))))   # degrees
}
