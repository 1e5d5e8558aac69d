\name{plot.kmst}
\alias{plot.kmst}
\alias{lines.kmst}
\title{Draw a k-MST graph}
\description{
Draws a \code{"\link[=kmst-class]{kmst}"} graph over the positions of its vertices, with
the first layer (the minimum spanning tree) set apart from the later layers,
or, when the observations are in groups, each vertex by the groups of its
observations and each edge by the share of its observation pairs that join
two groups: those are the edges that edge-count statistics count, and the
legend gives their number. \code{plot()} starts a new plot and draws the
edges, the vertices and the legend; \code{lines()} adds the same edges to
an open one, drawn as \code{plot()} draws them. \code{\link[=autoplot.kmst]{autoplot()}} draws the same
picture with \pkg{ggplot2}.
}
\usage{
\method{plot}{kmst}(x, y, d = NULL, col = "grey25", edge.col = NULL,
     lwd = NULL, pch = 19, cex = NULL, labels = FALSE, legend = TRUE,
     main, xlab = NULL, ylab = NULL, asp = NULL, vertex.col = NULL,
     colours = FALSE, ...)
\method{lines}{kmst}(x, y, d = NULL, col = NULL, lwd = NULL,
      groups = NULL, ...)
}
\arguments{
\item{x}{a \code{"kmst"} graph from \code{\link{mst_edges}} or
\code{\link{kmst}}.}
\item{y}{the positions of the vertices, one row per vertex: the observations
that the distances came from (a numeric matrix or data frame; with more than
two columns their first two principal components are drawn, from
\code{stats::prcomp(y)}; for a graph over distinct values those of the
observations, see Details), a two-column layout (used as it is), the
\code{"dist"} object (drawn by classical scaling, \code{stats::cmdscale()},
which takes time of order \eqn{n^3}{n^3}: for more than a few thousand
vertices pass the observations), or an ordination with site scores, such
as the result of \code{vegan::metaMDS()}, \code{vegan::rda()} or
\code{vegan::ordiplot()} (drawn over the first two axes of
\code{vegan::scores(y, display = "sites")}, named after its columns; this
needs the \pkg{vegan} package). For a graph over distinct values (see
Details), \code{y} holds one row per observation (or the distances of the
observations), or one row per vertex when there are fewer vertices than
observations. One-dimensional positions (one column, or a second column
that does not vary) are drawn as arcs: see Details.}
\item{d}{the \code{"dist"} object the graph was built from, used only when
the graph does not record its layers (see Details) and \code{col} gives no
groups.}
\item{col}{in \code{plot()}, the colours of the vertices or their groups:
one colour; one colour per vertex as \code{"#RRGGBB"}/\code{"#RRGGBBAA"}
codes (such as \code{rainbow(n)} gives), used as they are; or groups, one
value per observation (per vertex for a graph over the observations): a
factor, or a character, logical or whole-number vector, taken as
\code{factor()} takes it (see Groups). Character values are groups even
when they are colour names (the eye colours \code{"Brown"} and
\code{"Blue"}, \code{"red"} and \code{"white"} wines): to draw the
vertices in colours given by name (or by palette number), one per vertex,
say so with \code{colours = TRUE}. For a graph over distinct values,
colours may be given per vertex or per observation, groups only per
observation: a vector of one non-colour value per vertex is refused. In
\code{lines()}, which draws edges only, the colours of the two kinds of
edge, as \code{edge.col} in \code{plot()}.}
\item{colours}{\code{TRUE} when \code{col} gives colours (names of
\code{\link[grDevices]{colors}()}, \code{"transparent"}, codes or numbers
of the palette), never groups; \code{FALSE} (the default) reads groups as
\code{col} says.}
\item{edge.col, lwd}{colours and widths of the two kinds of edge: the first
layer's and the later layers' edges (by default blue and orange, 1.6 and
0.8), or, when \code{col} gives groups, the edges that join two groups and
the others (by default near-black, wider, and light grey; thinner at large
n): \code{edge.col[1]} and \code{lwd[1]} for the joining edges,
\code{edge.col[2]} for edges at observations without a group and the
casing of edges whose pairs join two groups in part, \code{lwd[2]} for the
edges within a group, which take the group's colour. \code{lwd} also in \code{lines()}.}
\item{groups}{in \code{lines()}, the groups of the observations, read as
\code{col} reads groups in \code{plot()} (one value per observation: a
factor, or a character, logical or whole-number vector): the edges that
join two groups are then set apart from the others. \code{NULL} (the
default) sets the first layer apart.}
\item{pch, cex}{symbol and size of the vertices (\code{pch} when
\code{col} gives no groups; with groups each vertex is a set of nested
discs). By default the size shrinks as the number of vertices grows, from
1.4 to 0.75 at a few hundred vertices, and slowly on to 0.4 at tens of
thousands, where larger discs make one blot (their white rims thin out
too); where a place holds several observations (a graph over distinct
values, or coinciding vertices) its area grows with their number: in
proportion to it while the largest place is at most 3.2 (\code{cex} is then
the size of a place of one observation), otherwise the largest 3.2, the
smallest 0.8 (or the size of one place, if smaller) and the area growing in
proportion to the count between them, so that every count has a size of
its own, which the size key shows.}
\item{labels}{text written at the vertices: \code{FALSE} (none),
\code{TRUE} (the graph's labels, or the vertex numbers when it has none) or
a character vector with one label per vertex. For a graph over distinct
values, \code{TRUE} writes the names of the observations (the row names of
\code{y}, or their numbers) when no row repeats, otherwise the graph's
labels, its values, when they are short (at most 20 characters), else the
vertex numbers. Each label stands above its vertex, clear of its disc, or
below it where the plot region ends above, moved inwards where it would
run past a side, on a white ground that the edges do not cross.}
\item{legend}{\code{TRUE} for a legend placed to hide none of the drawing
(its vertices and points along its edges): inside the plot region, at a
corner or side where its box covers none of them; when it would cover some
wherever it stood inside, or when it is tall (more than half the plot
region high, or 70\% of it wide), outside the plot region, at its right
(in columns where it is taller than the region) or below the axis (in as
many columns as fit across), whichever leaves the larger drawing. The axes
keep the data's limits; the margin on that side is widened for this plot
only (\code{lines()}, \code{points()} and \code{text()} still add to it
where it is drawn) and set back as it was when the next plot starts. When
\code{xlim} or \code{ylim} is given, or no margin can take the legend
(more than half the device), it stands where it covers the fewest
vertices, at a corner or side or on a grid over the plot. Or a keyword of
\code{\link[graphics]{legend}} (\code{"bottomleft"}, \code{"topright"},
...) to place it there; or \code{FALSE} for none. It names the kinds of edge
(with the number of edges that join two groups), the groups, with the name
of the groups as its title (the variable given as \code{col}, or
"groups"), and, where places hold several observations, a size key: the
sizes drawn for the smallest and the largest count and, where they are far
apart, a round count between them. Its background is white, nearly
opaque, with a box.}
\item{main}{the title; by default what the graph is (a minimum spanning
tree for \code{k = 1}, a k-MST graph, or a spanning tree that is a later
layer) with \code{n} and the number of edges. \code{main = NULL} draws no title, as in base graphics.}
\item{xlab, ylab, asp}{axis labels and aspect ratio; by default axis
labels naming the principal components or the layout's columns, and an
aspect ratio of 1 where both axes are in the data's units (principal
components or coordinates, an ordination, or two columns between which the
edges have the graph's own lengths, as when they are the data), none for
a layout of other units (years against counts) and for arcs.}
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
groups from a palette that colour-blind readers can tell apart, more groups
from \code{hcl.colors(G, "Dark 3")}, so that no two groups share a colour;
no group takes the colours of the joining edges (near-black) or of the other
edges (light grey). Levels without observations are left out; every group
with observations is named in the legend, and observations without a group
(\code{NA}) are drawn as hollow discs.

Each vertex (each place, see below) is drawn as nested discs, one per group
among its observations, the first group's outermost: the area of each ring
is in proportion to the observations of its group, so a vertex of one group
is a plain disc in its colour and the rings of a vertex over several groups
show their shares.

Each edge stands for pairs of observations, one at each end: on a graph over
the observations one pair, on a graph over distinct values a random one of
the \eqn{m_i m_j}{m_i m_j} pairs, as the averaged discrete statistics take
it. The share of those pairs whose groups differ is
\eqn{1 - \sum_g p_{ig} p_{jg}}{1 - sum_g p_ig p_jg} for the group shares
\eqn{p}{p} at the two ends (pairs with an observation without a group do
not join). An edge whose pairs are all within one group is drawn in that
group's colour; one whose pairs all join two groups in near-black, wider,
on top; one whose pairs join in part as a near-black core, its width that
share of a joining edge's, in a light grey casing; one whose pairs all touch
an observation without a group in light grey.

The legend gives the number of edges that join two groups, what the
edge-count statistics count ("37 of 147 edges join two groups"). On a graph
over distinct values it is the averaged number ("36.1 of 121 edges join two
groups (averaged)"): the shares summed over the graph's edges, plus, for
each vertex of \eqn{m}{m} observations, the averaged joining share of the
\eqn{m - 1}{m - 1} edges that join its observations, of
\eqn{N - K + |E|}{N - K + |E|} edges in all (\eqn{N}{N} observations,
\eqn{K}{K} vertices). It is the count behind the averaged statistics of
\code{gTests::g.tests_discrete()} and \code{gSeg::gseg1_discrete()}:
the edges minus the averaged within-group counts.
}

\subsection{Graphs over distinct values}{
A graph over the distinct values of the observations records the vertex of
each observation (attribute \code{vertex}) and how many observations each
vertex stands for (attribute \code{counts}). Such a graph is drawn over the
distinct values: \code{y} holds one row per observation, as given to the
function that built the graph (each vertex is drawn at its first
observation), or the distances of the observations; one row per vertex is
taken too when there are fewer vertices than observations. The area of each
vertex grows with its count, and the legend shows the smallest and largest.
Groups are given per observation (see Groups). Colours are given per
observation (a vertex takes its first observation's colour), or per vertex
when there are fewer vertices than observations.

Such a graph is laid out as its observations would be: with more than two
columns, by the principal components of the observations (of the distinct
rows weighted by their counts, the same whether \code{y} holds one row per
observation or per vertex), and from distances by the classical scaling of
the observations (the distinct rows' distances, weighted by their counts),
so that the vertices of data whose distinct rows fill a grid (answers on a
scale) do not fall on one another, as the components of the distinct rows
alone make them.
}

\subsection{Where edges would hide each other}{
One-dimensional positions (observations of one variable, or a layout whose
second column does not vary) put every edge on one line. They are drawn on
the value axis with each edge as an arc above it whose height is the edge's
length along the axis, so that edges that share a stretch of the axis are
told apart; the vertical axis reads the lengths.

An edge whose straight segment would pass over another vertex (common for
values on a grid, such as counts or answers on a scale) is drawn as a gentle
bow to the left of its direction, as deep as a tenth of its length, so that
it does not hide the edges between the vertices it passes. This is looked
for when the edges times the vertices are at most 3e6.

Vertices of a graph over the observations that the graph joins by edges of
length 0 (repeated rows: a minimum spanning tree joins them so) are drawn
once, as one place whose area grows with their number, wherever a layout
puts them (classical scaling and vegan's ordinations put repeated rows a
rounding error apart, not on one spot); positions alone never make one
place of two vertices. \code{plot()} and \code{autoplot()} say once, with
a message of class \code{"zTal_coinciding_message"}, how many coincide:
the edges between them have length 0 and cannot be seen, and edges that
join the same two places lie on one another (the edges that join two
groups on top, so that edges within a group there cannot be seen). The
message names the graph over the distinct rows that the discrete-data
tests take, as the graph's distance (its \code{method}) allows:
\code{kmst(x, k, distinct = TRUE)} for Euclidean distances,
\code{mst_edges(d, k, distinct = TRUE)} on the dissimilarity itself
otherwise.

Where the layout is the principal components of whole numbers (answers on
a scale, counts), distinct places can still fall nearly on one another:
those within 0.5\% of the larger of the layout's two ranges are moved
apart (a few rounds that push each such pair to about the width of a
disc), the same message says how many and by how much at most, and
\code{plot()} returns the positions drawn. Positions given as a two-column
layout, an ordination or one column are never moved. \code{lines()} draws
over the same positions as \code{plot()} for the same \code{y}.

With groups, the places are drawn in a fixed mixed order (not that of the
rows, which often come sample by sample), and the edges within groups
likewise, so that no group's discs or edges lie on top of another's over
the whole picture.
}
}
\value{The two-column matrix of vertex positions drawn (the position of
each vertex's place), invisibly.}
\seealso{\code{\link{autoplot.kmst}} for the same picture in \pkg{ggplot2},
\code{\link{group_counts}}, \code{\link{mst_edges}}, \code{\link{kmst-class}}}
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

# counts of one variable over their distinct values: arcs, each vertex by
# the eras of its years, the averaged count of joining edges in the legend
y <- as.numeric(discoveries)
era <- ifelse(seq_along(y) <= 73, "1860-1932", "1933-1959")
plot(kmst(y, 3, distinct = TRUE), y, col = era)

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
