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
double matrices; \code{graph_x5()} takes integer matrices (whole-valued
double ones are converted) and refuses self-loops.}
\item{n}{the number of vertices.}
}
\details{
Rows are read in order and never sorted or merged. In the neighbour lists a
vertex's neighbours stand in row order; a self-loop lists its vertex twice
and a repeated row counts once per occurrence.

\code{graph_x5()} orients each edge from the endpoint of lower degree
(ties: lower vertex number) and counts every triangle once from its first
corner. For a graph without repeated rows the result is three times the
number of triangles. It returns \code{NULL} for matrices of \eqn{2^{31}}{2^31}
rows or more, and where the count would no longer be exact in a double.
}
\value{
\code{neighbours()}: a list of \code{n} double vectors.
\code{graph_x5()}: a double scalar, or \code{NULL}.
}
\seealso{\code{\link{mst_edges}}}
\examples{
e <- rbind(c(1, 2), c(2, 3), c(1, 3), c(3, 4))
neighbours(e, 4)
graph_x5(e, 4)   # one triangle: 3
}
