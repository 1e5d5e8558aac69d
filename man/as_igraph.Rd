\name{as_igraph}
\alias{as_igraph}
\title{Convert a k-MST graph or an edge matrix to an igraph graph}
\description{
Turns a \code{"\link[=kmst-class]{kmst}"} graph or an edge matrix into an undirected
\pkg{igraph} graph on \code{n} vertices, keeping isolated vertices and every
row (repeated rows become multiple edges). Needs the \pkg{igraph} package.
For a \code{"kmst"} graph, \code{igraph::as.igraph(g)} does the same; the
matrix itself can also be passed to
\code{igraph::graph_from_edgelist(edges, directed = FALSE)}.
}
\usage{
as_igraph(edges, n = NULL)
}
\arguments{
\item{edges}{a \code{"kmst"} graph from \code{\link{mst_edges}}, a
\code{"\link[=knn_graph-class]{knn_graph}"} (a directed igraph graph for
its directed form, with each edge's \code{rank}), or an edge matrix of two
columns with vertex numbers from 1 to \code{n}.}
\item{n}{the number of vertices: taken from a \code{"kmst"} graph (if given,
it must agree), needed for a bare edge matrix.}
}
\value{An undirected \code{igraph} object with the edges in row order. From
a \code{"kmst"} graph its vertices carry the graph's labels (if any) as the
vertex attribute \code{label}, and as the vertex attribute \code{name} made
unique with \code{\link{make.unique}} (two vertices labelled \code{"Merc"}
are named \code{"Merc"} and \code{"Merc.1"}), so that igraph's lookups by
name find each vertex; its edges carry the attribute \code{weight} (the edge lengths, so the
graph is weighted) and, when the layers are known, \code{layer}; the
vertices of a graph over distinct rows carry their counts as the attribute
\code{count}.}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst-class}}, \code{\link{neighbours}}}
\examples{
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- mst_edges(dist_exact(USArrests), k = 2, layers = TRUE)
  ig <- as_igraph(g)
  igraph::ecount(ig)
  head(igraph::V(ig)$name)
  # a bare edge matrix with two more, isolated, vertices
  igraph::vcount(as_igraph(as.matrix(g), 52))
}
}
