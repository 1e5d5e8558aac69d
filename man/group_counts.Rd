\name{group_counts}
\alias{group_counts}
\alias{observation_graph}
\title{Groups on a graph over distinct rows, for the discrete-data tests}
\description{
A graph over the distinct rows of the observations,
\code{\link{kmst}(x, k, distinct = TRUE)}, is the graph that graph-based
tests for data with repeated observations take: the discrete-data
two-sample tests (\code{gTests::g.tests_discrete(E, counts)}) and
change-point scans (\code{gSeg::gseg1_discrete(n, E, id)}).
\code{group_counts()} gives their table of counts: how many observations of
each group each vertex stands for. \code{attr(g, "vertex")}, the vertex of
each observation, is their \code{id}. \code{observation_graph()} numbers a
graph over distinct rows by the observations when no row repeats, for the
tests that take a graph over the observations.
}
\usage{
group_counts(g, groups)
observation_graph(g)
}
\arguments{
\item{g}{a graph over distinct rows, from
\code{kmst(x, k, distinct = TRUE)} (or, for \code{group_counts()},
\code{\link{knn_graph}(x, k, distinct = TRUE)}).}
\item{groups}{the group of each observation (each row of the \code{x} that
built \code{g}, in that order): a factor, or a character, logical or
integer vector (whole numbers also as doubles), which \code{factor()}
turns into groups. \code{NA} is refused: drop those observations from
\code{x} and \code{groups} before building the graph, or make \code{NA} a
group of its own with \code{addNA(groups)}. \code{NaN} and \code{Inf}
name no group and are refused too.}
}
\details{
The columns of \code{group_counts()} are the groups that some observation
is in: the levels of a factor that are used (an unused level gives no
column, so that a test for two groups gets two columns from a factor of
more levels), otherwise those that \code{factor()} makes (sorted values).
Its row sums are \code{attr(g, "counts")}.

The discrete-data tests average (or take the union) over all the ways of
joining the repeated observations, so they need the counts of each distinct
value, not a graph over the observations. \code{gTests::g.tests_discrete()}
compares two samples: it takes \code{as.matrix(g)} and the two columns of
\code{group_counts()} (with more groups it fails inside gTests,
\dQuote{non-conformable arrays}; for more samples,
\code{gTestsMulti::gtestsmulti()} takes a graph over the observations,
such as \code{kmst(x, k, ties = "random")});
\code{gSeg::gseg1_discrete()} takes \code{as.matrix(g)} and
\code{attr(g, "vertex")} as \code{id}, the observations in their order
(time order for a scan). The vertices are numbered in the order of the
values, so the graph and the result are the same for any order of the rows
of \code{x}.

Change-point scans in \pkg{gSeg} are usually run on the k-MST with
\eqn{k = \lfloor\sqrt{n}\rfloor}{k = floor(sqrt(n))} (what
\code{gSeg::gseg1_data()} builds by default), while \code{kmst()} builds
\eqn{k = 1} unless told otherwise: give \code{k} as the scan wants it. A
graph over \eqn{K} distinct rows has \eqn{K} vertices, and
\eqn{\lfloor\sqrt{K}\rfloor}{floor(sqrt(K))} is the counterpart there,
which \code{kmst(x, "sqrt", distinct = TRUE)} takes; on
few distinct rows a large \code{k} may not build (the layers run out of
free edges), and \code{kmst()} then says which \code{k} does.
}
\value{
\code{group_counts()}: an integer matrix of \code{attr(g, "n")} rows (the
distinct rows, in the graph's order) and one column per group, named by
the group levels.

\code{observation_graph()}: when every row of \code{x} is distinct
(\eqn{K = n}), a \code{"\link[=kmst-class]{kmst}"} graph over the
\eqn{n} observations in their own numbering, with the same edges, lengths
and layers, each vertex labelled by its values, and \code{counts} of 1
and \code{vertex} \code{1:n} (so \code{group_counts()} takes it too):
the k-MST of the
observations with ties settled by the order of their values, so it does not
depend on the row order and needs no seed. It goes to tests that take a
graph over the observations as it is, such as \code{gSeg::gseg1()} and
\code{gTests::g.tests()}. What else \code{g} records is kept, such as
\code{from_layer} for one later layer taken alone (\code{\link{one_layer}}).
When rows repeat (\eqn{K < n}) no such graph follows, and it is refused.
}
\seealso{\code{\link{kmst}} (section \sQuote{Distinct rows}),
\code{\link{kmst-class}}}
\examples{
# two samples of 50 answers to 3 questions on a 3-point scale, stacked
set.seed(1)
answers <- matrix(sample(1:3, 300, replace = TRUE), ncol = 3)
sample_of <- rep(c("first", "second"), each = 50)
g <- kmst(answers, k = 3, distinct = TRUE)
g
counts <- group_counts(g, sample_of)
head(counts)
if (requireNamespace("gTests", quietly = TRUE)) {
  gTests::g.tests_discrete(as.matrix(g), counts)
}

# a change-point scan over the answers in time order, on the graph with
# k = floor(sqrt(K)) for K distinct rows
gs <- kmst(answers, k = floor(sqrt(attr(g, "n"))), distinct = TRUE)
if (requireNamespace("gSeg", quietly = TRUE)) {
  scan <- gSeg::gseg1_discrete(nrow(answers), as.matrix(gs), attr(gs, "vertex"))
  scan$pval.appr
}

# no repeated rows but tied distances (rounded values): the graph over the
# observations, whatever the row order
y <- round(matrix(rnorm(60), ncol = 2), 1)
anyDuplicated(y)   # 0: every row is distinct
go <- observation_graph(kmst(y, k = 2, distinct = TRUE))
go
}
