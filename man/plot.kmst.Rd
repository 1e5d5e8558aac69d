\name{plot.kmst}
\alias{plot.kmst}
\alias{lines.kmst}
\title{Draw a k-MST graph}
\description{
Draws a \code{"\link[=kmst-class]{kmst}"} graph over the positions of its vertices, with
the first layer (the minimum spanning tree) set apart from the later layers,
or, when the vertices are in groups, the edges that join two groups set
apart from the others: those are the edges that edge-count statistics
count. \code{plot()} starts a new plot, draws the vertices and hands the
edges to \code{lines()}; \code{lines()} adds the edges to an open one, drawn
as \code{plot()} draws them. Base graphics only.
}
\usage{
\method{plot}{kmst}(x, y, d = NULL, col = "grey25", edge.col = NULL,
     lwd = NULL, pch = 19, cex = NULL, labels = FALSE, legend = TRUE,
     main, xlab = NULL, ylab = NULL, asp = 1, vertex.col = NULL, ...)
\method{lines}{kmst}(x, y, d = NULL, col = NULL, lwd = NULL,
      groups = NULL, ...)
}
\arguments{
\item{x}{a \code{"kmst"} graph from \code{\link{mst_edges}} or
\code{\link{kmst}}.}
\item{y}{the positions of the vertices, one row per vertex: the observations
that the distances came from (a numeric matrix or data frame; with more than
two columns their first two principal components are drawn, from
\code{stats::prcomp(y)}), a two-column layout (used as it is), the
\code{"dist"} object (drawn by classical scaling, \code{stats::cmdscale()},
which takes time of order \eqn{n^3}{n^3}: for more than a few thousand
vertices pass the observations), or an ordination with site scores, such
as the result of \code{vegan::metaMDS()}, \code{vegan::rda()} or
\code{vegan::ordiplot()} (drawn over the first two axes of
\code{vegan::scores(y, display = "sites")}, named after its columns; this
needs the \pkg{vegan} package). For a graph over distinct values (see
Details), \code{y} holds one row per observation (or the distances of the
observations), or one row per vertex when there are fewer vertices than
observations.}
\item{d}{the \code{"dist"} object the graph was built from, used only when
the graph does not record its layers (see Details) and \code{col} gives no
groups.}
\item{col}{in \code{plot()}, the colours of the vertices or their groups:
one colour; one colour per vertex, a character vector of colour names of
\code{\link[grDevices]{colors}()}, \code{"transparent"} or
\code{"#RRGGBB"}/\code{"#RRGGBBAA"} codes, used as they are; or groups, one
value per vertex: a factor, or a character, logical or whole-number vector,
taken as \code{factor()} takes it (see Groups). A character vector whose
values are all colour names is taken as colours: to have such values taken
as groups, pass \code{factor(col)}. In \code{lines()}, which draws edges
only, the colours of the two kinds of edge, as \code{edge.col} in
\code{plot()}.}
\item{edge.col, lwd}{colours and widths of the two kinds of edge: the first
layer's and the later layers' edges (by default blue and orange, 1.6 and
0.8), or, when \code{col} gives groups, the edges that join two groups and
the others (by default near-black and light grey, the joining edges wider;
thinner at large n). \code{lwd} also in \code{lines()}.}
\item{groups}{in \code{lines()}, the groups of the observations, read as
\code{col} reads groups in \code{plot()} (one value per observation: a
factor, or a character, logical or whole-number vector): the edges that
join two groups are then set apart from the others. \code{NULL} (the
default) sets the first layer apart.}
\item{pch, cex}{symbol and size of the vertices (one value, or one per
vertex). By default the size shrinks as the number of vertices grows, from
1.2 down to no less than 0.45; for a graph over distinct values the area of
each vertex grows with its count (\code{cex} is then the size of a vertex of
count 1, and the largest vertex is at most 3).}
\item{labels}{text written above the vertices: \code{FALSE} (none),
\code{TRUE} (the graph's labels, or the vertex numbers when it has none) or
a character vector with one label per vertex.}
\item{legend}{\code{TRUE} for a legend placed to hide as few vertices as it can: at
the corner or side of the plot where its box covers the fewest vertices,
and, when each of those would cover some, in room made for it beside the
vertices (the limits of the plot widen to the right or at the top,
whichever shrinks the drawing less). When \code{xlim} or \code{ylim} is
given, no room is made: the legend then stands where it covers the fewest
vertices, at a corner or side or on a grid over the plot. Or a keyword of
\code{\link[graphics]{legend}} (\code{"bottomleft"}, \code{"topright"},
...) to place it there; or \code{FALSE} for none. It names the kinds of edge
(with the number of edges that join two groups), the groups, and, for a
graph over distinct values, the sizes of the smallest and largest vertex.
Its background is white, nearly opaque, with a box.}
\item{main}{the title; by default one with \code{k}, \code{n} and the
number of edges. \code{main = NULL} draws no title, as in base graphics.}
\item{xlab, ylab, asp}{axis labels and aspect ratio; by default axis
labels naming the principal components or the layout's columns.}
\item{vertex.col}{the earlier name of \code{col} for the vertices; when
given, it is used in place of \code{col}.}
\item{...}{further arguments to \code{plot()} of the frame
(\code{plot.kmst()}) or to \code{\link[graphics]{segments}}
(\code{lines.kmst()}).}
}
\details{
The later layers are drawn first and the first layer on top of them. The
layer of each edge comes from the graph's \code{layer} attribute
(\code{mst_edges(d, k, layers = TRUE)}); for \code{k = 1} every edge is in
the first layer. Otherwise, when \code{d} is given, the first layer is found
again as \code{mst_edges(d, 1)}, which is exactly the first layer of every
\code{mst_edges(d, k)}; \code{d} is refused when that tree is not part of
the graph, and for a graph built with \code{ties = "random"}, whose first
layer the distances alone do not fix. Without either, all edges are drawn alike and the legend says
that the layers are not recorded. A later layer taken alone
(\code{\link{one_layer}(g, j)} with \code{j > 1}) is not a minimum spanning
tree: its title says which layer it is.

\subsection{Groups}{
When \code{col} gives groups, each group has its own colour: up to seven
groups from a palette that colour-blind readers can tell apart (black is
kept for the edges), more groups from \code{hcl.colors(G, "Dark 3")}, so
that no two groups share a colour. Levels that no vertex has are left out;
vertices whose group is missing (\code{NA}) are drawn in grey and named
"missing" in the legend. The edges are then drawn by whether they join two
groups, not by layer: an edge joins two groups when both its ends have a
group and the groups differ. Those edges are drawn on top, and the legend
gives their number (for example "37 edges join two groups"), what an
edge-count statistic over the graph counts; edges at a vertex of missing
group are among the others.
}

\subsection{Graphs over distinct values}{
A graph over the distinct values of the observations records the vertex of
each observation (attribute \code{vertex}) and how many observations each
vertex stands for (attribute \code{counts}). Such a graph is drawn over the
distinct values: \code{y} holds one row per observation, as given to the
function that built the graph (each vertex is drawn at its first
observation), or the distances of the observations; one row per vertex is
taken too when there are fewer vertices than observations. The area of each vertex grows with its
count, and the legend shows the smallest and largest. Groups are given per
observation: a vertex whose observations are all in one group (or all
missing) takes that group; a vertex whose observations are in more than one
is "mixed", drawn in dark grey; an edge joins two groups when its ends'
groups differ or an end is mixed. Colours are given per observation (a
vertex takes its first observation's colour), or per vertex when there are
fewer vertices than observations.
}
}
\value{The two-column matrix of vertex positions drawn, invisibly.}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst-class}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
g <- mst_edges(d, k = 3, layers = TRUE, ties = "fixed")
plot(g, x)

# the edges that join two species, counted in the legend
plot(g, x, col = iris$Species)

# groups given as a character vector, one missing
sample_of <- rep(c("first", "second"), 75)
sample_of[7] <- NA
plot(g, x, col = sample_of, legend = "topright")

# labels at the vertices, no title
us <- kmst(scale(USArrests), k = 2, layers = TRUE)
plot(us, scale(USArrests), labels = TRUE, main = NULL, legend = FALSE)

# a bare graph: the distances give the first layer
plot(mst_edges(d, 3, ties = "fixed"), x, d = d, legend = FALSE)

# over an open plot of the first two measurements
plot(x[, 1:2], pch = 19, cex = 0.5)
lines(mst_edges(d, ties = "fixed"), x[, 1:2])

# over an ordination that vegan made (metaMDS(), rda(), ordiplot(), ...)
if (requireNamespace("vegan", quietly = TRUE)) {
  data("dune", package = "vegan", envir = environment())
  plot(mst_edges(vegan::vegdist(dune), 2, layers = TRUE,
                  ties = "fixed"), vegan::rda(dune))
}
}
