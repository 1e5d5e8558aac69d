\name{kmst-class}
\alias{kmst-class}
\alias{print.kmst}
\alias{summary.kmst}
\alias{print.summary.kmst}
\alias{as.matrix.kmst}
\alias{as.data.frame.kmst}
\alias{weights.kmst}
\alias{t.kmst}
\alias{as.igraph.kmst}
\alias{[<-.kmst}
\alias{[[<-.kmst}
\title{The k-MST graph of mst_edges() and kmst()}
\description{
\code{\link{mst_edges}} and \code{\link{kmst}} return a \code{"kmst"}
graph: the integer edge matrix of \code{k} edge-disjoint minimum spanning
trees over \code{n} vertices, one edge per row, carrying what the bare
matrix loses, the length of each edge included. These are its methods;
\code{\link{plot.kmst}} draws it, \code{\link{as.hclust.kmst}} turns its
tree into a dendrogram, \code{\link{first_layers}} takes layers out of it.
}
\usage{
\method{print}{kmst}(x, ...)
\method{summary}{kmst}(object, ...)
\method{print}{summary.kmst}(x, ...)
\method{as.matrix}{kmst}(x, ...)
\method{as.data.frame}{kmst}(x, row.names = NULL, optional = FALSE, ...)
\method{weights}{kmst}(object, ...)
\method{t}{kmst}(x)
\method{as.igraph}{kmst}(x, ...)
\method{[}{kmst}(x, \dots) <- value
\method{[[}{kmst}(x, \dots) <- value
}
\arguments{
\item{x, object}{a \code{"kmst"} graph (for \code{print.summary.kmst()}, its
summary).}
\item{row.names, optional}{as in \code{\link{as.data.frame}}:
\code{row.names} gives the data frame's row names; \code{optional} is
unused (the column names are always set).}
\item{...}{passed on to \code{print()} of the summary's tables; the
indices of the edit for \code{[<-} and \code{[[<-}; unused otherwise.}
\item{value}{the new values of an edit.}
}
\details{
A \code{"kmst"} graph is an integer matrix of \eqn{m = k(n-1)}{m = k(n-1)}
rows and two columns with the attributes
\describe{
\item{\code{n}}{the number of vertices;}
\item{\code{k}}{the number of layers;}
\item{\code{labels}}{the vertex names (the \code{Labels} of the
\code{"dist"} object, or the row names of the observations given to
\code{kmst()}), or absent;}
\item{\code{weight}}{the length of each row's edge: the double that the
distances held for the pair, read from them at the edges when the graph was
built (no copy of the distances is made);}
\item{\code{ties}}{\code{"fixed"}, \code{"random"} or (from
\code{kmst(x, k, build = "neighbours")}) \code{"ordered"}, how equal
distances were settled (see \code{\link{mst_edges}});}
\item{\code{neighbours}}{from \code{kmst(x, k, build = "neighbours")}: what
its passes and fallback scans evaluated (see \code{\link{mst_edges}},
section \sQuote{Large n});}
\item{\code{method}}{the distance measure: the \code{method} attribute of
the \code{"dist"} object given to \code{mst_edges()} (absent if it has
none), \code{"euclidean"} for \code{kmst()};
\code{\link{as.hclust.kmst}} passes it on;}
\item{\code{layer}}{with \code{mst_edges(d, k, layers = TRUE)}: the layer of
each row, an integer from 1 to \code{k}; layer 1 is the minimum spanning
tree;}
\item{\code{from_layer}}{only on \code{\link{one_layer}(g, j)} for
\eqn{j > 1}{j > 1}: the layer the tree was taken from;}
\item{\code{counts}, \code{vertex}}{only on a graph over distinct rows
(\code{kmst(x, k, distinct = TRUE)}): how many observations each vertex
stands for (an integer for each of the \code{n} vertices), and the vertex
of each observation (an integer for each row of \code{x}).}
}
Its class is \code{c("kmst", "matrix", "array")}, so \code{is.matrix()} is
\code{TRUE} and matrix methods such as \code{head()} and subsetting
(\code{g[, 1]}, which drops the attributes) work as on the bare matrix.

Every method below, and \code{\link{first_layers}}, \code{\link{one_layer}},
\code{\link{neighbours}}, \code{\link{graph_x5}}, \code{\link{as_igraph}},
\code{\link{plot.kmst}} and \code{\link{as.hclust.kmst}}, first checks that
the graph is whole: an integer matrix of two columns whose rows hold vertex
numbers from 1 to \code{n} with the smaller first; \code{n} and \code{k}
whole numbers with \eqn{m = k(n-1)}{m = k(n-1)}; and each attribute that
is present of the right type and length (\code{layer}: \eqn{n - 1}{n - 1}
edges in each layer, each layer a spanning tree, and, where the lengths are
known, the \eqn{i}{i}-th shortest edge of each layer no longer than that
of the next, as in layers that are each a minimum spanning tree of the
edges left by the layers before; \code{counts} and \code{vertex} both or
neither). These checks cost a few passes over the edges (the spanning trees:
some ten to fifteen rounds of passes over the edges not yet joined, about
2 s of CPU time for \eqn{3 \times 10^6}{3e6} edges). A graph
that fails them, or lacks an attribute the method reads (\code{weight} for
\code{weights()}, \code{as.data.frame()}, \code{as.igraph()},
\code{as.hclust()} and \code{first_layers()}), is refused with a message
naming the attribute, from the user's call; the mend is to build the graph
again from the data, or to take the bare edge matrix with
\code{as.matrix()}, which refuses nothing. \code{print()} and
\code{summary()} of a graph without \code{weight} say that the lengths are
unknown.

Editing the edges of a graph (\code{g[1, 2] <- 20L}, \code{g[, 1] <- v},
\code{g[[3]] <- v}) returns the bare edge matrix with the edit, without the
class and the other attributes: the lengths, layers and labels described
the edges as they were built and would describe other edges after it.

\code{as.matrix()} returns exactly the bare edge matrix (its only
attribute is \code{dim}), as the compiled code returns it and as earlier
versions of \code{mst_edges()} did; \code{unclass()} removes only the class
and keeps the other attributes, as it does
for any object. \code{t()} returns the transposed bare matrix.

\code{weights()} returns the edge lengths (the \code{weight} attribute), in
row order. \code{as.data.frame()} gives one row per edge with the columns
\code{from}, \code{to}, \code{weight}, \code{layer} (when known: recorded,
or \code{k = 1}) and, when the vertices have labels, \code{from_label} and
\code{to_label}; for a graph over distinct rows, also \code{from_count}
and \code{to_count}, the counts of the two endpoints.

\code{print()} shows the numbers of vertices, layers and edges, the range
and mean of the degrees, whether the vertices have labels, whether the
layer of each edge is recorded, and the range and total of the edge
lengths; for a graph over distinct rows, also that its vertices are the
distinct rows of so many observations, and the range of the counts.
\code{summary()} adds the degree distribution, the edges by layer
(when known), the distribution of the lengths and their total, by layer
when known. When vertices share a label, both say how many do, with an
example (\code{15 duplicated, e.g. "Mazda"}).

Both say when edge lengths of the graph tie (how many edges share their
length with another one). That is a cheap sign that equal distances may
have been settled by the order of the observations, which matters to a
test on the graph; \code{mst_edges(d, k, ties = "random")} or
\code{kmst(x, k, ties = "random")} settle them at random (see the section
\sQuote{Ties} of \code{\link{mst_edges}}). For a graph built that way
they say so instead.

\code{as.igraph()} is a method for the generic of \pkg{igraph}, available
when \pkg{igraph} is installed (\code{igraph::as.igraph(g)}): an undirected
graph on \code{n} vertices with the edges in row order, the labels as the
vertex attribute \code{label} and, made unique with
\code{\link{make.unique}} (\code{"Merc"}, \code{"Merc.1"}, ...) so that
lookups by name are unambiguous, as the vertex attribute \code{name}, the edge lengths as the edge attribute
\code{weight} (so igraph's functions weigh the edges by them) and, when
known, the layers as the edge attribute \code{layer} (all 1 for
\code{k = 1}); for a graph over distinct rows, the counts as the vertex
attribute \code{count}. \code{\link{as_igraph}(g)} does the same.
}
\value{
\code{print()}: \code{x}, invisibly. \code{summary()}: an object of class
\code{"summary.kmst"}, a list with \code{n}, \code{k}, \code{edges},
\code{degree} (a \code{summary()} of the degrees), \code{degree_counts}
(vertices by degree), \code{per_layer} (edges by layer, or \code{NULL}),
\code{length} (a \code{summary()} of the edge lengths),
\code{total_length} (both \code{NULL} for a graph without \code{weight}), \code{length_per_layer} (total length by layer, or
\code{NULL}), \code{tied_edges} (the number of edges whose length another
edge shares), \code{ties}, \code{labels} and, for a graph over distinct
rows, \code{counts} and \code{observations} (their number), else
\code{NULL} and 0. \code{weights()}: a double
vector. \code{as.data.frame()}: a data frame. \code{as.matrix()}, \code{t()}: integer matrices.
\code{as.igraph()}: an \code{igraph} graph. \code{[<-}, \code{[[<-}: the
edited bare matrix.
}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst}}, \code{\link{plot.kmst}},
\code{\link{as.hclust.kmst}}, \code{\link{first_layers}},
\code{\link{neighbours}}, \code{\link{as_igraph}}}
\examples{
g <- mst_edges(dist_exact(USArrests), k = 2, layers = TRUE)
g
summary(g)
identical(as.matrix(g), as.matrix(mst_edges(dist_exact(USArrests), 2)))
head(as.data.frame(g))
sum(weights(g))   # total length of the two layers
if (requireNamespace("igraph", quietly = TRUE)) {
  ig <- igraph::as.igraph(g)
  table(igraph::E(ig)$layer)
}
}
