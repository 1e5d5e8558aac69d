\name{autoplot.kmst}
\alias{autoplot.kmst}
\alias{fortify.kmst}
\title{Draw a k-MST graph with ggplot2}
\description{
\code{autoplot()} draws the picture of a \code{"\link[=kmst-class]{kmst}"}
graph that \code{\link[=plot.kmst]{plot()}} draws (the same layout, groups,
shares of joining pairs and counts, computed once for both) as a
\pkg{ggplot2} object built from plain layers, segments and points, which
can be themed, faceted by layer (\code{+ facet_wrap(~layer)}) and added
to. \code{fortify()} gives the data frames the layers are drawn from. Both
are methods for \pkg{ggplot2}'s generics, available when \pkg{ggplot2} is
installed (it is not loaded by \pkg{zTal}).
}
\usage{
\method{autoplot}{kmst}(object, y, col = NULL, d = NULL, edge.col = NULL,
         lwd = NULL, cex = NULL, labels = FALSE, legend = TRUE,
         colours = FALSE, ...)
\method{fortify}{kmst}(model, data, col = NULL, d = NULL, part = "edges",
        colours = FALSE, ...)
}
\arguments{
\item{object, model}{a \code{"kmst"} graph.}
\item{y, data}{the positions of the vertices, as \code{y} in
\code{\link[=plot.kmst]{plot()}}.}
\item{col, d, edge.col, lwd, cex, labels, colours}{as in \code{plot()}:
\code{col} gives the colours of the vertices or the groups of the
observations (\code{NULL}: one grey; character values are groups unless
\code{colours = TRUE}).}
\item{legend}{\code{FALSE} for no legend; \code{TRUE} (or a keyword, as in
\code{plot()}) for the guides of \pkg{ggplot2}.}
\item{part}{which data frame \code{fortify()} returns: \code{"edges"},
\code{"vertices"} or \code{"discs"}.}
\item{...}{not used.}
}
\details{
The data frames of a picture:
\describe{
\item{\code{"edges"}}{one row per piece drawn, in drawing order: one piece
per straight edge, 16 per edge drawn as an arc (one-dimensional positions)
or a bow (an edge that would pass over another vertex). Columns
\code{edge} (its row in the graph), \code{from}, \code{to}, \code{layer}
(\code{NA} where not recorded), \code{share} (the share of its observation
pairs that join two groups; \code{NA} without groups), \code{kind} (a
factor: by layer, or within a group, joining two groups, joining for a
share of pairs, at observations without a group), \code{colour},
\code{lwd}, \code{core} (the width of the near-black core of a partly
joining edge, 0 for none), \code{core_colour}, \code{length} (the edge's
length, where recorded), \code{piece}, and the piece's ends \code{x},
\code{y}, \code{xend}, \code{yend}.}
\item{\code{"vertices"}}{one row per vertex: \code{vertex}, \code{x},
\code{y}, \code{count} (its observations), \code{place} (vertices at the
same position share one), with groups \code{group} (the vertex's group, or
\code{"several"}), and \code{label} where the graph has labels.}
\item{\code{"discs"}}{one row per disc drawn, in drawing order:
\code{place}, \code{x}, \code{y}, \code{group}, \code{count} (the
observations of its ring), \code{size} (as \code{cex}) and \code{fill}.}
}
Widths and sizes are in the units of base graphics; \code{autoplot()}
converts them to \pkg{ggplot2}'s and maps colours, fills, widths and sizes
with identity scales, their guides labelled as \code{plot()}'s legend
(with the number of edges that join two groups): the groups (in columns of
at most six), the kinds of edge, and, where places hold several
observations, the size key (\dQuote{observations}: the sizes drawn for the
counts it names, as in \code{plot()}). The guides stand beside the panel,
low enough not to reach over the title, which spans the whole plot.
Labels stand above their discs, clear of them, below them for the
vertices in the top eighth of the drawing (so that none runs under a
facet's strip), and towards the inside near the sides. Like \code{plot()},
\code{autoplot()} says where vertices coincide or places were moved apart
(a message of class \code{"zTal_coinciding_message"}).
}
\value{\code{autoplot()}: a \code{"ggplot"} object. \code{fortify()}: a data
frame.}
\seealso{\code{\link{plot.kmst}}}
\examples{
if (requireNamespace("ggplot2", quietly = TRUE)) {
  x <- scale(as.matrix(iris[, 1:4]))
  g <- kmst(x, 3, layers = TRUE, ties = "fixed")
  p <- ggplot2::autoplot(g, x, col = iris$Species)
  print(p + ggplot2::facet_wrap(~layer) + ggplot2::theme_minimal())
  head(ggplot2::fortify(g, x, col = iris$Species))
  head(ggplot2::fortify(g, x, col = iris$Species, part = "vertices"))
}
}
