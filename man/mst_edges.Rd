\name{mst_edges}
\alias{mst_edges}
\alias{mst_adjacency}
\alias{kmst}
\title{k edge-disjoint minimum spanning tree layers}
\description{
Grows \code{k} minimum spanning trees one after another over the same
vertices, each from the edges that the earlier ones left free, and returns
their union: as a \code{"\link[=kmst-class]{kmst}"} graph from a
\code{dist} object (\code{mst_edges()}) or in one step from the
observations (\code{kmst()}), or as a 0/1 adjacency matrix from a full
weight matrix (\code{mst_adjacency()}). Ties between equal weights are
settled by fixed rules, so the same input always gives the same trees, or,
with \code{ties = "random"}, at random.
}
\usage{
mst_edges(d, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE)
kmst(x, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE,
     build = c("dense", "neighbours"), knn = NULL)
mst_adjacency(w, k = 1L)
}
\arguments{
\item{d}{a \code{"dist"} object, such as \code{\link{dist_exact}(x)} or
\code{stats::dist(x)}; every value finite, and its \code{Labels}, if any,
one per observation. A bare numeric vector is refused, whatever its length:
it could hold observations as well as distances. Use \code{dist_exact(v)}
for observations, or \code{structure(v, Size = n, class = "dist")} for the
\eqn{n(n-1)/2}{n(n-1)/2} distances of \eqn{n} observations in the layout
of a \code{"dist"} object. A square matrix is refused too: use
\code{as.dist(m)} for a symmetric matrix of distances,
\code{mst_adjacency(m)} for a full matrix of weights, or
\code{dist_exact(m)} (or \code{kmst(m)}) if its rows are observations. A
table of counts (species by site, words by document) is refused with a
pointer to a dissimilarity for counts, such as
\code{vegan::vegdist(m)} (Bray-Curtis), besides \code{dist_exact(m)}.
Integer values (\code{as.dist()} of an integer matrix keeps integer
storage) are taken, at the cost of a converted copy (see Memory in
Details).}
\item{x}{observations, one per row: what \code{\link{dist_exact}} takes
(a numeric matrix, a data frame of numeric columns or a numeric vector);
every value finite. The row names become the vertex labels.}
\item{w}{a square numeric matrix of finite weights. It need not be
symmetric; see \sQuote{Non-symmetric weights}. The diagonal must be
finite too but is otherwise not used.}
\item{k}{the number of layers: a single whole number from 1 to
\eqn{\lfloor n/2 \rfloor}{floor(n/2)} for \eqn{n} vertices. A larger
\code{k} can never be built (after \eqn{\lfloor n/2 \rfloor}{floor(n/2)}
layers fewer than \eqn{n - 1} free edges remain) and is refused at once.
For \code{kmst()} and \code{mst_edges()}, also \code{"sqrt"}:
\eqn{k = \lfloor\sqrt{N}\rfloor}{k = floor(sqrt(N))} for the \eqn{N}
vertices of the graph, the usual choice of graph-based tests and scans;
with \code{distinct = TRUE}, \eqn{N = K}, the number of distinct rows,
found while the graph is built (no \code{nrow(unique(x))} beforehand). The
\code{k} used is the graph's attribute \code{k}, and \code{print()}
shows it.}
\item{layers}{\code{TRUE} to record the layer of each edge in the
attribute \code{layer}; see Details for its cost.}
\item{ties}{how equal distances are settled: \code{"fixed"} (the default)
by the order of the observations, so the same input always gives the same
graph; \code{"random"} at random, through R's random number generator
(reproducible after \code{set.seed()}). See \sQuote{Ties}. Left out,
it is \code{"fixed"}, and a graph whose edge lengths tie comes with a
message (see \sQuote{Ties}); given, even as \code{"fixed"}, it is quiet.
With \code{build = "neighbours"}, \code{"fixed"} settles ties by the total
order of \sQuote{Large n} (recorded as \code{"ordered"}).}
\item{distinct}{\code{TRUE} for a graph over the distinct rows of
\code{x} instead of its observations, or, for \code{mst_edges()}, over the
groups of observations at distance 0 in \code{d}; see \sQuote{Distinct
rows}.}
\item{build}{how \code{kmst()} finds the layers: \code{"dense"} (the
default) from all \eqn{n(n-1)/2}{n(n-1)/2} distances, in about
\eqn{8 n^2}{8 n^2} bytes (see Memory under \sQuote{Details}); \code{"neighbours"} from each observation's
nearest neighbours, in memory of the order of \eqn{n}{n} times
\code{knn}, for large \eqn{n}; see \sQuote{Large n}.}
\item{knn}{with \code{build = "neighbours"}: the number of nearest
neighbours of each observation that the layers draw on, a whole number of
at least \code{2 * k}; by default \code{max(3 * k, min(15, 2 * k + 6))}:
8 for \code{k = 1}, 15 for \code{k = 5}, \code{3 * k} above. A value of
\eqn{n - 1}{n - 1} or more takes every pair. Refused with
\code{build = "dense"}.}
}
\details{
Every layer is grown by Prim's method from the last vertex. A layer is a
minimum spanning tree of the edges that no earlier layer used, so layer 1
is a minimum spanning tree of the whole graph and \code{mst_edges(d, 1)}
gives it. When the free edges cannot connect all vertices, the call stops
with \dQuote{The graph constructor could not produce `k` complete
edge-disjoint MST layers; set a smaller `k` or supply your own graph
explicitly.}, followed by a line with \code{k}, \eqn{n} and the largest
\code{k} that builds, and a line naming the functions that take a graph
of your own as a two-column matrix \code{e} of vertex numbers:
\code{\link{neighbours}(e, n)}, \code{\link{graph_x5}(e, n)} and
\code{\link{as_igraph}(e, n)}. Every build grows the same layers one
after another, so a build of \eqn{j}{j} layers fails exactly when
\eqn{j}{j} reaches the first layer that cannot be completed, and every
smaller \eqn{j}{j} builds (a single layer always does). The largest
\code{k} is found by bisection between 1 and \code{k}: at most
\eqn{\lceil \log_2(k - 1) \rceil}{ceiling(log2(k - 1))} more builds, none
of more layers than the failed one grew, on the memory of one build. With
\code{layers = TRUE} it comes with the layers at no extra cost. Measured
on this package's development machine (two shared cores): milliseconds
for \code{kmst(scale(iris[, 1:4]), 75)} (the largest \code{k} is 51);
2.7 s after a failed build of 0.3 s at \eqn{n = 1000}{n = 1000},
\code{k = 500} (the largest is 418), and 25 s after one of 2.3 s at
\eqn{n = 2000}{n = 2000}, \code{k = 1000} (833).

This happens for some \eqn{k \le \lfloor n/2 \rfloor}{k <= floor(n/2)} even
when all distances are distinct: a layer takes the cheapest edges it can,
and they may be ones that a later layer needs. It is most likely on small
data. Measured on 4,000 data sets of normal data in two dimensions,
\code{k = 5} builds for 14 of them (0.35\%) at \eqn{n = 10}{n = 10},
about 19\% at \eqn{n = 11}{n = 11}, 58\% at \eqn{n = 12}{n = 12},
97\% at \eqn{n = 14}{n = 14} and all but 4 at \eqn{n = 16}{n = 16}.
Equal weights make it likelier: with all weights equal, every \code{k}
from 2 on fails.

The compiled code forgets which layer an edge came from. Each layer grows
afresh over the edges left free, so layer \eqn{j}{j} is the single layer
of a build over the distances with the edges of layers 1 to
\eqn{j - 1}{j - 1} closed. \code{layers = TRUE} therefore makes
\eqn{k}{k} builds of one layer each, closing each layer's edges in a copy
of the distances with the weight \code{.Machine$double.xmax}, above every
real distance: a layer takes such an edge only where no free edge is
left, which is exactly where a build of \eqn{k}{k} layers fails. Each
build fills its working matrix anew, so the cost is that of \eqn{k}{k}
builds of one layer rather than of one build of \eqn{k}{k} layers; it
depends on \eqn{n}{n}, \eqn{k}{k} and the machine. Measured on this
package's development machine (two shared cores, CPU time):
0.1 to 0.25 s against 0.02 to 0.04 s for \code{layers = FALSE} at
\eqn{n = 1000}{n = 1000}, \code{k = 31}, and 2.9 to 3.1 s against
0.6 to 0.7 s at \eqn{n = 3500}{n = 3500}, \code{k = 59} (earlier
versions, which built \eqn{1, \dots, k}{1, ..., k} layers in turn: 1.2 s
and 21.7 s). Where some distance equals \code{.Machine$double.xmax}, the
layers are found the earlier way, from builds of
\eqn{1, \dots, k}{1, ..., k} layers.

Non-finite distances or weights are found by the compiled code's pass over
them, before any layer is built; the message then names the pairs or
entries concerned. Finite observations can have infinite distances: a
difference of more than about \eqn{10^{154}}{1e154} overflows when it is
squared (\code{\link{dist_exact}()} and \code{stats::dist()} return
\code{Inf} then). \code{kmst()} names those pairs (with
\code{distinct = TRUE}, the distinct rows by their values and the first
observation of each) and asks for the data divided by a constant (which
scales every distance alike); \code{mst_edges()} cannot know where
\code{d} came from and names both mends. At the other end, a difference
below about \eqn{1.5 \times 10^{-162}}{1.5e-162} (\eqn{2^{-537.5}}{2^-537.5})
has a square that rounds to 0, and two rows that differ by no more than
that in every coordinate are at distance 0, as if they were equal:
\code{kmst()} refuses such data, naming the pairs, and asks for the data
multiplied by a constant. Only values below \eqn{2^{-484}}{2^-484} in size
can differ by so little, so the data are looked at for them once, and the
rows joined by edges of length 0 only then.

Memory: \code{mst_edges()} needs \eqn{4 n^2}{4 n^2} bytes of its own for
\eqn{n} vertices, whatever \code{k} is (a working matrix of the distances'
four-byte codes, which also records the layers' edges), on top of the
\eqn{4 n^2}{4 n^2} bytes of \code{d}; it reads a \code{d} of doubles in
place. The codes are ordered as the distances are, and where two codes
cannot tell two distances apart the builder reads those distances from
\code{d} itself, so that the layers are exactly those of the distances,
bit for bit. That is seldom on continuous data; but on distances that take
few values which floats do not hold, tied again and again (counts, Likert
items, binary data, values rounded to one decimal: square roots of few
sums), or that lie within a float's precision of each other, the builder
would read \code{d} at every step. It looks at the nearest distances of a
few observations first, and for such distances builds over a working
matrix of the distances themselves, \eqn{8 n^2}{8 n^2} bytes, which gives
the same graph faster than the codes would there; a build over codes whose
first layer reads too often hands over in the same way, giving back the
codes' memory before it takes the new. An integer \code{d}
(\eqn{2 n^2}{2 n^2} bytes) is converted to doubles first, a copy of
\eqn{4 n^2}{4 n^2} bytes, so that the peak is \eqn{8 n^2}{8 n^2} bytes
besides \code{d} (whole numbers are held exactly by the codes). With
\code{layers = TRUE} (and \eqn{k > 1}{k > 1}) \code{mst_edges()} closes
edges in a copy of \code{d}, \eqn{4 n^2}{4 n^2} bytes more (8
\eqn{n^2}{n^2} besides \code{d}), while \code{kmst()} closes them in its
own distances and needs no more than without layers; the scratch of one
build is freed before the next. The chain
\code{mst_edges(dist_exact(x), k)} therefore peaks at \eqn{8 n^2}{8 n^2}
bytes, plus \code{x} itself, and at \eqn{12 n^2}{12 n^2} on tied distances.
With nothing else in memory that allows at most about
\eqn{n = 32{,}700}{n = 32,700} in 8 GiB, 46,300 in 16 GiB, 65,500 in 32 GiB
and 92,600 in 64 GiB (\eqn{n = \sqrt{M / 8}}{n = sqrt(M / 8)} for \eqn{M}
bytes; on tied distances \eqn{\sqrt{M / 12}}{sqrt(M / 12)}: 26,700 in 8 GiB).
A dense build (and \code{mst_adjacency()}) of more than 64 MiB that cannot
have its memory is refused before it starts, as a \code{"zTal_memory"}
error naming \eqn{K}, \eqn{n} and the bytes it needs: those of the codes,
or those of the doubles where the routine's look at the nearest distances
of a few vertices, made beforehand in the same way, would send the build
there. What the process can have is an estimate, read at the call: the
least of what is left below R's own limit on vector memory
(\code{mem.maxVSize()}) and, on Linux, below the process's limit on its
address space (\code{ulimit -v}), below the memory limit of its control
group (a container's), and the memory and swap the machine has available
(\code{MemAvailable} and \code{SwapFree} of \code{/proc/meminfo}). Elsewhere
nothing is refused beforehand. A build that R cannot give the memory it
asks for as it runs (a build over codes whose first layer hands over to
doubles, where the look did not foresee it) is refused as a
\code{"zTal_memory"} error too, from the same call.
\code{mst_adjacency()} needs \eqn{12 n^2}{12 n^2} bytes on top of the
\eqn{8 n^2}{8 n^2} bytes of \code{w}: the working matrix of codes and its
\eqn{8 n^2}{8 n^2}-byte result (\eqn{16 n^2}{16 n^2} on tied weights). The
computation can be interrupted between layers.

\code{kmst(x, k)} is \code{mst_edges(dist_exact(x), k)} in one call: the
same graph, with the same edge lengths; the distances are dropped when the
call returns.
}
\section{Ties}{
When distances tie, more than one set of trees is minimal, and the layers
are settled by fixed rules on the positions of the vertices: the same input
always gives the same graph, but a different order of the same observations
can give a different one. That matters to a test on the graph. Rows are
often ordered in a way that goes with the labels tested (sample 1 stacked
on sample 2, or time order in a change-point scan); on tied data (rounded
values, counts, Likert answers) the row order then decides edges with the
labels, and an edge-count test no longer keeps its size. \code{print()} of
a graph says when its edge lengths tie.

\code{ties = "random"} numbers the vertices in a random order (one
\code{sample.int(n)}), builds the layers on the distances in that order and
numbers the vertices back, so the graph no longer depends on the row order.
The result has the same form as with \code{"fixed"}: the same row order
(smaller vertex first, rows by the larger then the smaller vertex), layers,
labels and lengths. Every layer is still a minimum spanning tree of the
edges left free, and where all distances are distinct the layers are
unique, so both rules give the same edges for every \code{k}.

Cost: \code{kmst(x, ties = "random")} permutes the rows of \code{x} before
the distances are computed, which costs no more memory or time than
\code{"fixed"}. \code{mst_edges(d, ties = "random")} must build a permuted
copy of \code{d}: \eqn{4 n^2}{4 n^2} bytes more (64 MB at
\eqn{n = 4000}{n = 4000}, 1.6 GB at \eqn{n = 20000}{n = 20000}), that is
about \eqn{8 n^2}{8 n^2} bytes at the peak besides \code{d} instead of
\eqn{4 n^2}{4 n^2} (12 instead of 8 on tied distances), and the time to gather it, one vectorised gather per
column, which is many times that of the layers: measured on a busy
two-core machine, about 0.5 to 1.5 s at \eqn{n = 4000}{n = 4000} (the
layers: 0.1 to 0.2 s) and 18 to 45 s at \eqn{n = 20000}{n = 20000} (the
layers: 2 to 3 s). From observations, prefer
\code{kmst(x, ties = "random")}, which costs no more than \code{"fixed"}.

When \code{ties} is left out and edge lengths of the graph tie (some edges
share their length with another edge of the graph), \code{kmst()} and
\code{mst_edges()} say so once with a message: the order of the rows may
have settled which of the equal edges were taken, and the choices are
\code{ties = "random"} for a test on the observations,
\code{distinct = TRUE} for data with repeated rows (from \code{kmst()};
from \code{mst_edges()} only for Euclidean distances, through
\code{kmst()} on their observations, since \code{kmst()} computes
Euclidean distances), or \code{ties = "fixed"} given explicitly, which
keeps the same graph without the message. The message is a cheap sign,
read from the graph's own lengths, not a proof: equal lengths within the
graph can leave it the only one of least length (three equally spaced
values: the tree is the path through them whatever the order), and an
edge outside the graph can be as long as one in it without two edges of
the graph tying. For \code{kmst()} of one coordinate and \code{k = 1} it
is exact and cheap to know (the tree is the only one when no value repeats
and every distance over two steps of the sorted values is longer than both
steps), and there the message comes only when another tree is as short.
The message is a condition of class
\code{"zTal_ties_message"} (and \code{"message"}), so
\code{suppressMessages()} or a calling handler for that class muffles it.
Distinct edge lengths and graphs over distinct rows are quiet.
}
\section{Distinct rows}{
Counts, answers on a scale, codes and rounded measurements repeat: many
observations share one row of values. \code{kmst(x, k, distinct = TRUE)}
builds the graph over the \eqn{K} distinct rows of \code{x} instead (rows
equal in every coordinate are one vertex; \code{-0} equals \code{0}),
numbered in the order that their values alone fix: sorted by the first
column, then the second, and so on, as \code{order()} sorts them. The
graph is the k-MST of the distinct rows in that order, by the same
routine and fixed rules as \code{kmst()} on them, so it does not depend on
the order of the rows of \code{x} at all, and the fixed rule settles ties
by the values (\code{ties = "random"} still settles them at random
instead, the vertices keeping their numbers). This is the graph that the
discrete-data tests take: see \code{\link{group_counts}}.

The result is a \code{"kmst"} graph over \eqn{K} vertices with two more
attributes: \code{counts} (an integer for each vertex: how many
observations it stands for) and \code{vertex} (an integer for each
observation: its vertex). The labels are the values of each distinct row,
\code{"(1, 0, 2)"} for three columns and \code{"1"} for one, each value
as \code{as.character()} writes it (15 significant digits); the row names
of \code{x} are not used. \code{k} runs from 1 to
\eqn{\lfloor K/2 \rfloor}{floor(K/2)}: a larger one is refused with a
message naming \eqn{K} and \eqn{n}, and so are data of a single distinct
row.

Finding the distinct rows costs one sort over the columns and a pass over
each (\eqn{O(n \log n)}{O(n log n)} time and a few vectors of \eqn{n}
besides a copy of \code{x}); the distances and the layers then take memory
and time for \eqn{K} vertices, not \eqn{n}.

Without repeated rows (\eqn{K = n}) the graph is still fixed by the values
and does not depend on the row order, with no seed: what a test or scan on
the observations needs when their distances tie.

\code{mst_edges(d, k, distinct = TRUE)} does the same for any
dissimilarity (Bray-Curtis, Manhattan, ...): its vertices are the groups of
observations at distance 0 from one another in \code{d} (of a semimetric,
its zero distances), each counted once, with \code{counts} and
\code{vertex} as \code{kmst()} records them and the \code{Labels} of the
first observation of each vertex. Observations at distance 0 must lie at
the same distance from every other, as rows that are equal do; otherwise
distance 0 does not group them and the call is refused, naming three of
them. The vertices are numbered in an order that the distances alone fix:
by the sum of each vertex's distances to the others, then the sum of their
squares; only vertices that these cannot tell apart are numbered by their
first observation, and then tied lengths come with the message of
\sQuote{Ties}. So the graph does not depend on the order of the
observations, and it is \code{gTests::getGraph()} on the distances between
the distinct observations, where their lengths do not tie. It reads
\code{d} once to find the groups and once for each repeated observation,
and the build then takes the memory of \eqn{K} vertices.
\code{\link{observation_graph}(g)} numbers it by the observations, for the
tests that take a graph over the observations.
}
\section{Large n}{
The dense build holds all \eqn{n(n-1)/2}{n(n-1)/2} distances and a working
matrix: about \eqn{8 n^2}{8 n^2} bytes, 80 GB at
\eqn{n = 10^5}{n = 100,000} (12 n^2 on tied distances). When that passes the memory the build can
have (see Memory under \sQuote{Details}), \code{kmst()} refuses at once, naming
\eqn{n}{n}, the bytes needed and \code{build = "neighbours"}.

\code{kmst(x, k, build = "neighbours")} finds the same layers from each
observation's \code{knn} nearest neighbours, in memory of the order of
\eqn{n \times}{n *} \code{knn}, with the package's nearest-neighbour kernel
(a second compiled library of the package):
\enumerate{
\item The \code{knn} nearest neighbours of every observation, exactly, through
an index of the rows (a k-d tree; below about 20 dimensions it skips most
pairs, above them the kernel compares blocks of rows with all others). Every
length is computed by the same rule as \code{\link{dist_exact}()}, so it is
the double that \code{dist_exact(x)} holds for the pair, and the tree's bounds
are that rule applied to the gaps between boxes, which rounding cannot lift
above a true length. The length \eqn{r_v}{r[v]} of \eqn{v}{v}'s
\code{(knn + 1)}-th nearest bounds every other edge at \eqn{v}{v} from below.
\item Each layer is the minimum spanning tree of the edges that earlier
layers left free, grown in the kernel over the neighbour edges, first in the
manner of Kruskal's method, then by Boruvka's rounds: a component takes its
shortest free neighbour edge when that edge is shorter than every bound
\eqn{r_v}{r[v]} in the component, which makes it the shortest of all free
edges leaving the component (the cut property). Where it is not, the
observations whose bound is not above it ask the kernel for their shortest
free edge out of the component no longer than it (the fallback, a search of
the index, never a scan of all observations), and the shortest edge found is
taken. Before that, observations whose neighbour edges are used up (late
layers at large \code{k}, clumps) get more of their nearest as neighbour
edges (up to twice each, 16 more than they have each time), which raises
their bounds, and the round is tried again: the depth grows where the
certificates fail, not for every observation.
\item When the neighbour edges fall apart into groups (well separated
clusters, clumps), one more pass finds each observation's \code{knn}
nearest in the other groups and, for up to 64 groups, its least distance to
each group, which bounds the edges that leave a component made of whole
groups; while the edges found still leave groups apart, further passes
across those groups follow (each at least halves their number).
}
Ties are settled by one total order of the edges: by length, then by the
smaller vertex number, then by the larger. The graph records this as
\code{attr(g, "ties") == "ordered"} (\code{"random"} with
\code{ties = "random"}, which numbers the rows at random first, as for the
dense build). Where all distances are distinct each layer is the unique
minimum spanning tree of its free edges, and the graph is the dense
build's: the same edges, layers and lengths. With tied distances both are
valid k-MST graphs, but the dense build settles ties by Prim's rules on
positions and the two can differ; over repeated rows, \code{distinct = TRUE}
builds the graph over the distinct rows with either build.

The passes of the kernel go in pieces of rows. When the \pkg{future.apply}
package is installed they run through \code{future.apply::future_lapply()},
so the user's \code{future::plan()} decides where: sequentially (the
default), on several cores (\code{plan(multisession, workers = 4)}), or on
a cluster. The graph is the same for every plan and number of workers (the
layers are grown in the calling process). With \pkg{progressr} installed the
passes report their progress through it wherever its handlers are set:
\code{progressr::handlers(global = TRUE)} or \code{progressr::with_progress()}
shows it (in a non-interactive session such as \command{Rscript}, also set
\code{options(progressr.enable = TRUE)}, as progressr asks there).

The graph carries the attribute \code{neighbours}, a list of \code{knn};
\code{candidates} (the neighbour edges); \code{groups} (the groups of
neighbour edges); \code{pairs}, \eqn{n(n-1)/2}{n(n-1)/2}, all pairs of the
observations; \code{evaluated}, the distances the neighbour pass computed;
\code{cross}, those of the passes across groups; \code{fallback}, the
distances evaluated by the fallback and in getting more neighbours;
\code{certified} and \code{scanned}, the edges of each layer taken by the
cut property and by the fallback; and \code{deepened}, the observations that
got more of their nearest.
\code{print()} shows them. When the fallback evaluates more distances than
half the pairs, \code{kmst()} says so once with a message of class
\code{"zTal_fallback_message"}: where the dense build fits in memory it is
then the faster build (large \code{k} on few rows), and the message says
so; otherwise clumps of observations joined by long edges are the likely
cause, and a \code{knn} above the size of the clumps (or, over many equal
rows, \code{distinct = TRUE}) helps.

Which build is faster: the dense build evaluates all pairs once, the
neighbours build a small part of them, but does more around each. Measured
on this package's development machine (one process, k = 5, Gaussian data):
the neighbours build is the faster from about n = 1,000 in 2 dimensions,
n = 4,000 in 10 and n = 8,000 in 50 (at n = 8,000 in 10 dimensions 0.07 s
against 0.17 s). With k = floor(sqrt(n)) the two are close where the dense
build fits (n = 10,000, d = 10, k = 100: about 3.3 s against 1.9 to 3.7 s,
the dense build the faster when R reuses the memory of an earlier dense
build in the session), and at n = 100,000, d = 10, k = 316 the neighbours
build takes about 4 minutes and 5.6 GB. At n = 100,000, d = 10, k = 5 it
takes about 3 s on Gaussian data and 11 s on a mixture of five clusters,
where the dense build would need 80 GB; at n = 50,000 the dense build needs
20 GB. The tree alone (k = 1) at n = 100,000 takes 0.4 s in 5 dimensions
and 2 s in 10. Repeated rows
cost little: 20,000 observations of 100 distinct rows, k = 2, in half a
second and 113 MB. See \file{bench/README.md} in the package's sources.
}
\section{Non-symmetric weights}{
\code{mst_adjacency(w)} takes a full matrix that need not be symmetric,
such as travel times or a directed dissimilarity. Every layer grows from
the last vertex, and a vertex \code{u} already in the tree weighs a vertex
\code{v} outside it by \code{w[u, v]}, the entry in row \code{u}: within
a layer, a pair is weighed by the row of whichever of its two vertices
joined the tree first, and the other entry is not read. The result is
symmetric, 1 for an edge in either direction, and keeps no direction.
Since the start vertex and the order of joining depend on the order of the
rows, listing the same vertices in another order (\code{w[p, p]}) can
change the edges, not only their numbering; with a symmetric \code{w}
that happens only between equal weights. To weigh every pair the same
whichever way the tree reaches it, make \code{w} symmetric first, e.g.
\code{pmin(w, t(w))} or \code{(w + t(w)) / 2}.
}
\value{
\code{mst_edges()}, \code{kmst()}: a \code{"\link[=kmst-class]{kmst}"}
graph. It is the integer matrix
of \code{k * (n - 1)} rows and two columns, one edge per row with the
smaller vertex number first, rows ordered by the larger then the smaller
vertex number, with the attributes \code{n} (the number of vertices),
\code{k}, \code{labels} (the \code{Labels} of \code{d} or the row names
of \code{x}, if any), \code{weight} (the length of each row's edge, the
double that \code{d} holds for the pair, returned by
\code{\link[=weights.kmst]{weights}()}), \code{ties} (\code{"fixed"} or
\code{"random"}; \code{"ordered"} from \code{build = "neighbours"}, see
\sQuote{Large n}) and, with \code{layers = TRUE}, \code{layer} (an integer
from 1 to \code{k} for each row); with \code{distinct = TRUE}, also
\code{counts} and \code{vertex} (see \sQuote{Distinct rows}); with
\code{build = "neighbours"}, also \code{neighbours} (see \sQuote{Large n}). \code{as.matrix()} of it is the bare integer matrix (dimensions only),
as earlier versions returned; \code{unclass()} keeps the attributes. It can
be passed to \code{\link{neighbours}}, \code{\link{graph_x5}},
\code{\link{as_igraph}} (which take \code{n} from it), to
\code{igraph::graph_from_edgelist(g, directed = FALSE)} or, as
\code{Matrix::sparseMatrix(i = g[, 1], j = g[, 2], dims = c(n, n),
symmetric = TRUE)}, to \pkg{Matrix} (without \code{symmetric = TRUE} that
gives the upper triangle only).

\code{mst_adjacency()}: a symmetric \eqn{n \times n}{n x n} double matrix
with 1 for an edge of some layer and 0 elsewhere, with the dimnames of
\code{w}.
}
\references{
Prim, R. C. (1957). Shortest connection networks and some generalizations.
\emph{Bell System Technical Journal}, 36(6), 1389--1401.

Friedman, J. H. and Rafsky, L. C. (1979). Multivariate generalizations of
the Wald-Wolfowitz and Smirnov two-sample tests. \emph{The Annals of
Statistics}, 7(4), 697--717.

Chen, H. and Friedman, J. H. (2017). A new graph-based two-sample test for
multivariate and object data. \emph{Journal of the American Statistical
Association}, 112(517), 397--409.
}
\seealso{\code{\link{kmst-class}} for the methods of the result,
\code{\link{zTal-conditions}} for the classes of the refusals (a layer
failure carries the largest \code{k} that builds),
\code{\link{as.hclust.kmst}} for the single-linkage dendrogram,
\code{\link{first_layers}} for parts of the graph by layer,
\code{\link{plot.kmst}} to draw it, \code{\link{dist_exact}},
\code{\link{neighbours}}, \code{\link{group_counts}} for the
discrete-data tests on a graph over distinct rows, \code{vignette("zTal")}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
g <- mst_edges(dist_exact(x), k = 2, layers = TRUE, ties = "fixed")
g
head(g)
table(attr(g, "layer"))

# the graph in one step, and its edge lengths
identical(kmst(x, k = 2, layers = TRUE, ties = "fixed"), g)
summary(weights(g))

# tied data: Likert answers; ties settled at random, or a graph over the
# distinct answers, whatever the order of the rows
set.seed(1)
answers <- matrix(sample(1:3, 300, replace = TRUE), ncol = 3)
kmst(answers, k = 2, ties = "random")
ga <- kmst(answers, k = 2, distinct = TRUE)
ga
head(attr(ga, "counts"))

# the neighbours build: the same graph on distinct lengths
gn <- kmst(x, k = 2, layers = TRUE, build = "neighbours")
identical(as.matrix(gn), as.matrix(g))
attr(gn, "neighbours")$fallback

# the same edges as a bare matrix, and as an adjacency matrix
e <- as.matrix(g)
a <- mst_adjacency(as.matrix(dist(x)), k = 2)
all(a[e] == 1)
}
