\name{knn_graph-class}
\alias{knn_graph-class}
\alias{print.knn_graph}
\alias{summary.knn_graph}
\alias{print.summary.knn_graph}
\alias{as.matrix.knn_graph}
\alias{as.data.frame.knn_graph}
\alias{weights.knn_graph}
\alias{as.igraph.knn_graph}
\alias{[<-.knn_graph}
\alias{[[<-.knn_graph}
\alias{plot.knn_graph}
\alias{lines.knn_graph}
\alias{autoplot.knn_graph}
\alias{fortify.knn_graph}
\title{The nearest-neighbour graph of knn_graph()}
\description{
\code{\link{knn_graph}} returns a \code{"knn_graph"}: the integer edge
matrix of the \code{k}-nearest-neighbour graph over \code{n} vertices, one
edge per row, carrying the length of each edge and the rank each end gives
it. These are its methods. \code{\link{graph_ranks}} gives its rank
matrices, \code{\link{neighbours}}, \code{\link{graph_x5}} and
\code{\link{as_igraph}} take it as they take a \code{"kmst"} graph, and
\code{plot()}, \code{lines()}, \code{ggplot2::autoplot()} and
\code{ggplot2::fortify()} draw it as \code{\link{plot.kmst}} and
\code{\link{autoplot.kmst}} draw a k-MST graph, with the same arguments.
}
\usage{
\method{print}{knn_graph}(x, ...)
\method{summary}{knn_graph}(object, ...)
\method{print}{summary.knn_graph}(x, ...)
\method{as.matrix}{knn_graph}(x, ...)
\method{as.data.frame}{knn_graph}(x, row.names = NULL, optional = FALSE, ...)
\method{weights}{knn_graph}(object, ...)
\method{as.igraph}{knn_graph}(x, ...)
\method{[}{knn_graph}(x, \dots) <- value
\method{[[}{knn_graph}(x, \dots) <- value
}
\arguments{
\item{x, object}{a \code{"knn_graph"} (for \code{print.summary.knn_graph()},
its summary).}
\item{row.names, optional}{as in \code{\link{as.data.frame}}.}
\item{...}{passed on to \code{print()} of the summary's tables; the
indices of the edit for \code{[<-} and \code{[[<-}; unused otherwise.}
\item{value}{the new values of an edit.}
}
\details{
A \code{"knn_graph"} is an integer matrix of two columns (\code{from},
\code{to}) with the attributes
\describe{
\item{\code{n}, \code{k}}{the number of vertices and of neighbours asked
for;}
\item{\code{form}}{\code{"union"}, \code{"mutual"} or \code{"directed"}
(see \code{\link{knn_graph}}): for \code{"directed"} one row per vertex and
neighbour, vertex by vertex, nearest first; otherwise each pair once,
smaller vertex first, rows by the smaller then the larger vertex;}
\item{\code{ties}}{\code{"ordered"}, \code{"kept"} or \code{"random"};}
\item{\code{weight}}{the length of each row's edge;}
\item{\code{ranks}}{the rank of each edge among its vertex's nearest:
\eqn{k + 1} minus the neighbour's place (under \code{ties = "kept"} the
mean place of the neighbours at its distance, clipped at 0). For the
directed form one rank per row; otherwise a matrix of two columns, the
rank that the smaller vertex gives the larger and the rank the larger
gives the smaller, 0 where that end does not list the other;}
\item{\code{mutual}}{for each row, whether both ends list each other;}
\item{\code{listed}}{the size of each vertex's list (\code{k}, or more
where ties are kept);}
\item{\code{tied}}{the number of vertices whose \code{k}-th nearest ties
with the next, where the tie rule chose;}
\item{\code{labels}, \code{method}}{the vertex names (or absent) and the
distance measure (\code{"euclidean"} for observations, the
\code{"dist"} object's \code{method});}
\item{\code{counts}, \code{vertex}}{for a graph over distinct rows, as in a
\code{"\link[=kmst-class]{kmst}"} graph.}
}
Its class also names \code{"matrix"} and \code{"array"}, so matrix
functions treat it as the edge matrix it is. An edit of its edges
(\code{g[i, j] <- v}) gives the bare matrix, without the lengths and ranks
that described the edges as built; \code{as.matrix()} refuses nothing and
is the way out of a damaged graph, which the other methods refuse (class
\code{"zTal_damaged_graph"}).

\code{neighbours(g)} lists each vertex's neighbours in the graph; for the
directed form, each vertex's own nearest, nearest first.
\code{graph_x5(g)} counts the triangles of the pairs the graph joins.
\code{as_igraph(g)} and \code{igraph::as.igraph(g)} give an igraph graph,
directed for the directed form (with each edge's \code{rank}), weighted by
the lengths.

The pictures set apart, where a k-MST picture sets apart its first layer,
the mutual pairs (each end among the other's \code{k} nearest) from those
that one end lists; with groups they draw, as for every graph, the edges
that join two groups, which the edge-count statistics count. In
\code{fortify(g, x)} the column \code{layer} is 1 for mutual pairs and
\code{NA} for the others, and \code{kind} names them as the legend does.
The distances \code{d} of \code{plot.kmst} have no use here and are
refused.
}
\value{
\code{print()} returns \code{x} invisibly; \code{summary()} a
\code{"summary.knn_graph"} list (degrees, list sizes, lengths, ties);
\code{as.matrix()} the bare integer edge matrix; \code{weights()} the
lengths; \code{as.data.frame()} a data frame of \code{from}, \code{to},
\code{weight}, the ranks (\code{rank}, or \code{rank_from} and
\code{rank_to}) and the labels of the ends where the vertices have them.
}
\seealso{\code{\link{knn_graph}}, \code{\link{graph_ranks}},
\code{\link{plot.kmst}}}
\examples{
set.seed(1)
x <- matrix(rnorm(100 * 2), ncol = 2)
g <- knn_graph(x, 4)
summary(g)
head(as.data.frame(g))
plot(g, x)
}
