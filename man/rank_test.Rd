\name{rank_test}
\alias{rank_test}
\alias{print.rank_test}
\alias{as.data.frame.rank_test}
\title{The rank-based two-sample test RISE, from dense or sparse ranks}
\description{
The rank-based two-sample test RISE of Zhou and Chen, as
\code{GraphRankTest::rTests.base()} computes it, from a symmetric rank
matrix that may be sparse: \code{\link{graph_ranks}(g, sparse = TRUE)} of a
k-MST holds only its edges, where \code{rTests.base()} takes the dense
\eqn{N \times N}{N-by-N} matrix (3.2 GB at \eqn{N = 20{,}000}{N = 20,000}).
The statistic, its asymptotic p-value and, with \code{perm}, its
permutation p-value, in the list of \code{rTests.base()}, identical to it
on the dense matrix; in time linear in the nonzero entries.
}
\usage{
rank_test(R, groups, perm = 0)

\method{print}{rank_test}(x, digits = 4, ...)
\method{as.data.frame}{rank_test}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{R}{the symmetric \eqn{N \times N}{N-by-N} matrix of ranks, one row
and column per vertex, 0 on the pairs that are not ranked: a numeric base
matrix (\code{graph_ranks(g)}) or a matrix of the \pkg{Matrix} package,
such as the \code{"dsCMatrix"} of \code{graph_ranks(g, sparse = TRUE)}.}
\item{groups}{the sample of each vertex, as in \code{\link{edge_count_test}}:
a factor, or a character, logical or whole-number vector of two values;
the first sample is a factor's first level, otherwise the value of the
first vertex.}
\item{perm}{the number of permutations for the permutation p-value; 0 for
the asymptotic p-value alone.}
\item{x}{a result of \code{rank_test()}.}
\item{digits}{the significant digits of the printed table.}
\item{row.names, optional, ...}{as in \code{as.data.frame()}, of which only
\code{row.names} is used; \code{...} is ignored by \code{print()}.}
}
\details{
RISE compares the sums of the ranks within the first and within the second
sample, \eqn{U_x}{Ux} and \eqn{U_y}{Uy} (both cells of each pair), with
their means and covariance over the permutations of the samples, in a
quadratic form that has a \eqn{\chi^2_2}{chi-squared (2)} distribution
asymptotically; the moments depend on the matrix only through the sum of
the ranks, the sum of their squares and the squares of each vertex's rank
sum. They are sums over the nonzero entries, which \code{rank_test()}
takes from one triangle (a dense matrix is read once, in blocks of
columns, and checked for symmetry as it is read).

\code{rTests.base()} sums over the whole \eqn{N \times N}{N-by-N} matrix,
which takes \eqn{8 N^2}{8 N^2} bytes; \code{rank_test()} reads the nonzero
entries, in doubles. The results are \code{identical()} to
\code{rTests.base(as.matrix(R), which(first), which(!first), perm)} when
the ranks are multiples of 1/2, as the ranks of \code{graph_ranks()} and of
\code{GraphRankTest::RISE()} are (ties averaged): their sums are exact in
any order. Other values agree to the last bits.

The permutation p-value draws each permutation as \code{rTests.base()}
does, one after another from R's random number generator (\code{set.seed()}
before the call reproduces it, and gives the p-value of
\code{rTests.base()} under the same seed): the share of the permutations
whose statistic exceeds the observed one. The sums of the permutations are
made through the \pkg{future} framework as in \code{edge_count_test()}, with
the same result for any plan.

A vertex with no nonzero rank counts in its sample and in the permutations
and adds nothing to the sums; a message of class
\code{"zTal_isolated_message"} says how many there are. A matrix that is
not square or not symmetric, or holds \code{NA}, \code{NaN} or \code{Inf},
is refused, and so is one on which the rank sums have a singular covariance
matrix (every pair of vertices ranked alike), where RISE's statistic is not
defined.
}
\value{
An object of class \code{"rank_test"}: the list of \code{rTests.base()},
\code{test.statistic} and \code{pval.approx} and, with \code{perm},
\code{pval.perm}, with the attributes \code{"samples"} (the samples' names
and sizes, the first sample first), \code{"graph"} (the vertices and the
number of ranked pairs off the diagonal) and \code{"perm"}.
\code{print()} shows it as a table, which \code{as.data.frame()} gives.
}
\references{
Zhou, D. and Chen, H. (2023). RISE: Rank in similarity graph edge-count
two-sample test. \emph{Proceedings of Machine Learning Research}, 195.
}
\seealso{\code{\link{graph_ranks}}, \code{\link{edge_count_test}},
\code{\link{kmst}}}
\examples{
set.seed(1)
x <- matrix(rnorm(60 * 5), ncol = 5)
y <- matrix(rnorm(50 * 5, mean = 0.4), ncol = 5)
g <- kmst(rbind(x, y), k = 5, layers = TRUE)
groups <- rep(c("x", "y"), c(60, 50))
rank_test(graph_ranks(g), groups, perm = 199)
if (requireNamespace("Matrix", quietly = TRUE)) {
  rank_test(graph_ranks(g, sparse = TRUE), groups)   # the same, from the edges alone
}
}
