\name{as_igraph}
\alias{as_igraph}
\title{Convert an edge matrix to an igraph graph}
\description{
Turns an edge matrix, such as the result of \code{\link{mst_edges}}, into an
undirected \pkg{igraph} graph on \code{n} vertices, keeping isolated vertices
and every row (repeated rows become multiple edges). Needs the \pkg{igraph}
package. The edge matrix itself can also be passed to
\code{igraph::graph_from_edgelist(edges, directed = FALSE)}.
}
\usage{
as_igraph(edges, n)
}
\arguments{
\item{edges}{an edge matrix of two columns with vertex numbers from 1 to
\code{n}.}
\item{n}{the number of vertices.}
}
\value{An undirected \code{igraph} object.}
\seealso{\code{\link{mst_edges}}, \code{\link{neighbours}}}
\examples{
if (requireNamespace("igraph", quietly = TRUE)) {
  x <- scale(as.matrix(iris[, 1:4]))
  e <- mst_edges(dist_exact(x), k = 2)
  g <- as_igraph(e, nrow(x))
  igraph::ecount(g)
}
}
