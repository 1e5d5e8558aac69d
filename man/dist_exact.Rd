\name{dist_exact}
\alias{dist_exact}
\alias{dist_reference}
\title{Bit-exact Euclidean distances}
\description{
Euclidean distances between the rows of an observation matrix, returned as a
\code{\link[stats]{dist}} object. Every distance is summed coordinate by
coordinate in one fixed order of IEEE double operations, so the result is the
same to the last bit on every machine and with every compiler; it is
\code{identical()} to \code{stats::dist(x)}.
}
\usage{
dist_exact(x)
dist_reference(x, use_fma = FALSE, row_major = FALSE)
}
\arguments{
\item{x}{observations in rows and coordinates in columns: a numeric matrix, a
data frame of numeric columns, or a numeric vector (one coordinate).}
\item{use_fma}{\code{TRUE} to accumulate each squared difference with one
fused multiply-add (one rounding instead of two); the result can then differ
from \code{dist_exact()} in the last bits.}
\item{row_major}{\code{TRUE} to compute from a row-major copy of \code{x};
this never changes a value.}
}
\details{
For observations \eqn{i < j} the distance is
\eqn{\sqrt{s}}{sqrt(s)}, where \eqn{s} starts at \eqn{+0} and, for each
coordinate \eqn{k} in increasing order, \eqn{t = x_{jk} - x_{ik}} and
\eqn{s = s + t \cdot t}{s = s + t*t}, each operation rounded to double.
No norms are precomputed, nothing is reordered and no multiply-add is fused
(unless \code{use_fma = TRUE}). Finite coordinates whose differences overflow
give \code{Inf} for that pair.

\code{dist_exact()} requires finite data and stops with
\dQuote{Distance fast path requires finite data} otherwise.
\code{dist_reference()} returns \code{NULL} for data holding \code{NA},
\code{NaN} or an infinity. Both stop with \dQuote{Invalid finite distance
input} when the shape is unusable (fewer than two observations, no
coordinate, non-numeric data).

How the pairs are computed side by side does not change any value.
\code{dist_exact()} uses the widest double vectors that the processor offers
(on x86-64: 8 lanes with AVX-512, 4 with AVX), chosen when it runs; elsewhere,
and for small inputs, it computes four pairs at a time on two-lane vectors, as
\code{dist_reference()} does with \code{use_fma = FALSE}.  The fused variants
use the processor's fused multiply-add instruction where it has one.

The long computation can be interrupted.
}
\value{
An object of class \code{"dist"} with attributes \code{Size},
\code{Labels} (the row names of \code{x}, if any), \code{Diag},
\code{Upper}, \code{method} (\code{"euclidean"}) and \code{call}; or
\code{NULL} from \code{dist_reference()} on non-finite data.
}
\seealso{\code{\link[stats]{dist}}, \code{\link{mst_edges}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
identical(c(d), c(dist(x)))
hc <- hclust(d)

# the fused variant may differ in the last bits only
max(abs(dist_reference(x, use_fma = TRUE) - d))
}
