\name{edge_count_test}
\alias{edge_count_test}
\alias{print.edge_count_test}
\alias{as.data.frame.edge_count_test}
\title{Edge-count two-sample tests on a graph, at any size}
\description{
The graph-based two-sample tests of \pkg{gTests} on a zTal graph: Friedman
and Rafsky's count of the edges that join the two samples (\code{original}),
Chen and Friedman's \code{generalized} statistic, and the \code{weighted}
and \code{maxtype} statistics of Chen, Chen and Su, with their asymptotic
p-values and, with \code{perm}, permutation p-values. The result is the
list of \code{gTests::g.tests()}, element for element and name for name,
with the same values; on a graph over distinct values
(\code{\link{kmst}(x, k, distinct = TRUE)}) it is the list of
\code{gTests::g.tests_discrete()}, the averaged and union statistics of
Chen and Zhang. Every quantity is computed in doubles and in time linear in
the edges, so the tests run at sizes where \code{g.tests()} no longer does.
}
\usage{
edge_count_test(g, groups, test.type = "all", maxtype.kappa = 1.14, perm = 0)

\method{print}{edge_count_test}(x, digits = 4, ...)
\method{as.data.frame}{edge_count_test}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{g}{the graph: a \code{"\link[=kmst-class]{kmst}"} graph from
\code{\link{kmst}()} or \code{\link{mst_edges}()}; another graph object
whose \code{as.matrix()} is its edge matrix, with its number of vertices in
the attribute \code{"n"} of the object or of that matrix; or a bare
two-column matrix of
vertex numbers, one edge per row, whose vertices are the observations of
\code{groups} (\code{length(groups)} of them). Each edge must be there once
(not also in the other order) and join two different vertices. A graph
over distinct values (attributes \code{"counts"} and \code{"vertex"}, from
\code{kmst(x, k, distinct = TRUE)}) gets the discrete-data statistics.}
\item{groups}{the sample of each observation: a factor, or a character,
logical or whole-number vector of two values. On a graph over the
observations one value per vertex; on a graph over distinct values one per
observation (each row of the \code{x} that built \code{g}, in that order).
The first sample is a factor's first level (of the levels some observation
has), otherwise the value of the first observation. \code{NA}, \code{NaN}
and \code{Inf} are refused, and so is a sample of fewer than two
observations.}
\item{test.type}{\code{"all"}, or one of \code{"original"},
\code{"generalized"}, \code{"weighted"} and \code{"maxtype"} (a unique
abbreviation such as gTests' \code{"o"}, \code{"g"}, \code{"w"} and
\code{"m"} is taken): the statistics to compute.}
\item{maxtype.kappa}{the weight \eqn{\kappa}{kappa} of the weighted
statistic in the max-type one, \eqn{\max(\kappa Z_w, |Z_d|)}{max(kappa Zw,
|Zd|)}, a positive number (1.14 by default, as in \pkg{gTests}).}
\item{perm}{the number of permutations for the permutation p-values; 0
(the default) for the asymptotic p-values alone.}
\item{x}{a result of \code{edge_count_test()}.}
\item{digits}{the significant digits of the printed table.}
\item{row.names, optional, ...}{as in \code{as.data.frame()}, of which only
\code{row.names} is used; \code{...} is ignored by \code{print()}.}
}
\details{
The statistics are functions of the counts \eqn{R_1}{R1} and
\eqn{R_2}{R2} of the edges within the first and the second sample (the
original one counts the edges between them, \eqn{|E| - R_1 - R_2}{|E| - R1
- R2}) and of their means, variances and covariance over the permutations
of the samples, which depend on the graph only through its number of edges
and the sum of \eqn{d(d - 1)}{d (d - 1)} over its vertices' degrees
\eqn{d}. The original statistic is small when few edges join the samples;
the others are large when the samples differ. On a graph over distinct
values each vertex stands for its observations, and the averaged
(\code{_a}) and union (\code{_u}) statistics average over, or take the
union of, all the ways of joining the observations that share a value,
from the counts of each sample at each vertex (the table of
\code{\link{group_counts}()}).

\code{g.tests(E, sample1ID, sample2ID)} forms products of sizes such as
\eqn{|E| n_1}{|E| n1} in integers, which overflow from about
\eqn{N = 29{,}300}{N = 29,300} observations on a 5-MST (its statistics
become \code{NA}), and it finds the samples of each edge one edge at a
time in R, in time that grows with the square of \eqn{N} (1.8 s at
\eqn{N = 25{,}000}{N = 25,000}).
\code{g.tests_discrete()} overflows likewise where the observations at
the two ends of an edge multiply past \eqn{2^{31}}{2^31} (about 46,000
at each end).
\code{edge_count_test()} computes every size, count and moment in doubles
(exact for counts below \eqn{2^{53}}{2^53}), with the degrees from
\code{tabulate()}: at \eqn{N = 200{,}000}{N = 200,000} on a 5-MST the four
statistics take about 0.05 s, and 100 permutations about a second.

Where \pkg{gTests} runs, the results are those of
\code{g.tests(as.matrix(g), which(first), which(!first), ...)}, for
\code{first} the observations of the first sample, \code{identical()} to
them: the counts and degree sums are whole numbers, exact in any order, and
every formula runs the operations of \code{g.tests()} in its order. Over
distinct values the union statistics are identical to
\code{g.tests_discrete(as.matrix(g), counts)} too; the averaged ones agree
to the rounding of two sums of fractions over the edges, which
\code{g.tests_discrete()} adds one edge after another in doubles and
\code{edge_count_test()} with \code{sum()} (in extended precision where
the platform has it): to \eqn{10^{-13}}{1e-13} to \eqn{10^{-12}}{1e-12} in
absolute value on graphs of up to 20,000 observations.

The permutation p-values draw each permutation as \pkg{gTests} does, one
after another from R's random number generator (so that
\code{set.seed()} before the call reproduces them, and gives the p-values
of \code{g.tests()} and \code{g.tests_discrete()} under the same seed):
the share of the permutations whose statistic is at least as extreme as
the observed one, and over distinct values the mid-p share that counts
ties one half. The permutations are drawn in the calling process in rounds
of bounded memory; their counts are made through the \pkg{future}
framework when \pkg{future.apply} is installed and the work is large enough
to pay for it, so \code{future::plan(future::multisession)} spreads them
over the workers, with the same result for any plan. Progress is shown
through \pkg{progressr} when its handlers are set in an interactive session.

A vertex on no edge (possible in a bare edge matrix, or when
\code{groups} has more observations than the graph has vertices) is
counted: it is in its sample and in the permutations, as \code{g.tests()}
counts it, but adds nothing to the counts, so the statistics rest on the
other vertices; the test keeps its level and loses power. A message of
class \code{"zTal_isolated_message"} says how many there are. A graph on
which \eqn{R_1}{R1} and \eqn{R_2}{R2} vary together (a star) has no
generalized statistic, and it is refused for that test.
}
\value{
An object of class \code{"edge_count_test"}: a list with one element per
statistic asked for (\code{original}, \code{generalized}, \code{weighted},
\code{maxtype}, in that order), each a list of \code{test.statistic} and
\code{pval.approx} and, with \code{perm}, \code{pval.perm}; over distinct
values \code{test.statistic_a}, \code{pval.approx_a},
\code{test.statistic_u}, \code{pval.approx_u} and, with \code{perm},
\code{pval.perm_a} and \code{pval.perm_u}. Its attributes record the
samples' names and sizes (\code{"samples"}, the first sample first), the
graph's vertices and edges (\code{"graph"}), \code{"perm"}, \code{"kappa"}
and, over distinct values, the number of observations
(\code{"observations"}). \code{unclass()} and dropping the attributes give
the list of \pkg{gTests}.

\code{print()} shows the table of statistics and p-values;
\code{as.data.frame()} gives it as a data frame, one row per statistic
(and form, over distinct values).
}
\references{
Friedman, J. H. and Rafsky, L. C. (1979). Multivariate generalizations of
the Wald-Wolfowitz and Smirnov two-sample tests. \emph{The Annals of
Statistics}, 7(4), 697--717.

Chen, H. and Friedman, J. H. (2017). A new graph-based two-sample test for
multivariate and object data. \emph{Journal of the American Statistical
Association}, 112(517), 397--409.

Chen, H., Chen, X. and Su, Y. (2018). A weighted edge-count two-sample test
for multivariate and object data. \emph{Journal of the American
Statistical Association}, 113(523), 1146--1155.

Chen, H. and Zhang, N. R. (2013). Graph-based tests for two-sample
comparisons of categorical data. \emph{Statistica Sinica}, 23.
}
\seealso{\code{\link{rank_test}} for the rank-based test RISE;
\code{\link{kmst}}, \code{\link{group_counts}};
\code{\link{zTal-conditions}} for the classes of the refusals.}
\examples{
set.seed(1)
x <- matrix(rnorm(60 * 5), ncol = 5)
y <- matrix(rnorm(50 * 5, mean = 0.4), ncol = 5)
g <- kmst(rbind(x, y), k = 5)
groups <- rep(c("x", "y"), c(60, 50))
edge_count_test(g, groups)
r <- edge_count_test(g, groups, test.type = "original", perm = 199)
r$original$pval.perm

# the same on the bare edge matrix, and what gTests gives
e <- as.matrix(g)
edge_count_test(e, groups)$generalized$test.statistic
if (requireNamespace("gTests", quietly = TRUE)) {
  gTests::g.tests(e, 1:60, 61:110)$generalized$test.statistic
}

# answers on a three-point scale repeat: the graph over distinct values
answers <- matrix(sample(1:3, 300, replace = TRUE), ncol = 3)
gd <- kmst(answers, k = 3, distinct = TRUE)
as.data.frame(edge_count_test(gd, rep(c("first", "second"), each = 50)))
}
