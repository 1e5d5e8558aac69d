\name{dist_exact}
\alias{dist_exact}
\alias{dist_reference}
\title{Bit-exact Euclidean distances}
\description{
Euclidean distances between the rows of an observation matrix, returned as a
\code{\link[stats]{dist}} object. Every distance is summed coordinate by
coordinate in one fixed order of IEEE double operations, so the result is the
same to the last bit on every machine and with every compiler. Its values
and its attributes \code{Size}, \code{Labels}, \code{Diag}, \code{Upper},
\code{method} and \code{class} are \code{identical()} to those of
\code{stats::dist(x)}; only the attribute \code{call} differs, since it
records the call that made the object (\code{dist_exact(x = x)}).
}
\usage{
dist_exact(x)
dist_reference(x, use_fma = FALSE, row_major = FALSE)
}
\arguments{
\item{x}{observations in rows and coordinates in columns, as
\code{stats::dist()} takes them: a numeric matrix, a data frame of numeric
columns, a matrix of the \pkg{Matrix} package (dense or sparse; it goes
through \code{as.matrix()}, as in \code{stats::dist()}), or a numeric
vector or one-dimensional array (one coordinate). Logical values count as 0
and 1. A \code{"dist"} object is refused: it holds distances already (pass it
to \code{\link{mst_edges}}), and \code{stats::dist()} would read its full
matrix as observations.}
\item{use_fma}{\code{TRUE} or \code{FALSE}: \code{TRUE} accumulates each
squared difference with one fused multiply-add (one rounding instead of
two); the result can then differ from \code{dist_exact()} in the last
bits.}
\item{row_major}{\code{TRUE} or \code{FALSE}: \code{TRUE} computes from a
row-major copy of \code{x}; this never changes a value.}
}
\details{
For observations \eqn{i < j} the distance is
\eqn{\sqrt{s}}{sqrt(s)}, where \eqn{s} starts at \eqn{+0} and, for each
coordinate \eqn{k} in increasing order, \eqn{t = x_{jk} - x_{ik}} and
\eqn{s = s + t \cdot t}{s = s + t*t}, each operation rounded to double.
No norms are precomputed, nothing is reordered and no multiply-add is fused
(unless \code{use_fma = TRUE}). Finite coordinates whose differences
overflow when squared (above about \eqn{10^{154}}{1e154}) give \code{Inf}
for that pair, as in \code{stats::dist()}; \code{\link{mst_edges}()} and
\code{\link{kmst}()} refuse such distances and name the pairs. Dividing
\code{x} by a constant, e.g. \code{x / max(abs(x))}, scales every
distance alike and keeps them finite.

\code{dist_exact()} requires finite data: it stops with a message that names
the first rows holding \code{NA}, \code{NaN} or an infinity, so that they
can be dropped or imputed. (\code{stats::dist()} instead leaves out missing
coordinates pair by pair and scales the sum up, which no longer gives the
plain Euclidean distance.)

\code{dist_reference()} does not stop on non-finite data: it returns
\code{NULL}, as its compiled routine does, so that a caller can test
\code{is.null()} and fall back to another method. Test for it before using
the result.

As with \code{stats::dist()}, zero or one observation gives an empty
\code{"dist"} object (\code{Size} 0 or 1). Observations without any
coordinate (a matrix with rows but no columns) are refused.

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
\code{Upper}, \code{method} (\code{"euclidean"}) and \code{call}.

\code{dist_reference()} returns \code{NULL} instead when \code{x} holds
\code{NA}, \code{NaN}, \code{Inf} or \code{-Inf} (and at least two
observations).
}
\seealso{\code{\link[stats]{dist}}, \code{\link{mst_edges}},
\code{\link{zTal-package}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
d <- dist_exact(x)
identical(c(d), c(dist(x)))
# identical() but for the call that made each
identical(`attr<-`(d, "call", NULL), `attr<-`(dist(x), "call", NULL))
hc <- hclust(d)

# the fused variant may differ in the last bits only
max(abs(dist_reference(x, use_fma = TRUE) - d))

# a data frame of numeric columns, with its row names as labels
attr(dist_exact(USArrests), "Labels")[1:3]

# non-finite data: dist_exact() names the rows, dist_reference() gives NULL
y <- x[1:6, ]
y[c(2, 5), 1] <- NA
try(dist_exact(y))
r <- dist_reference(y)
if (is.null(r)) r <- dist_exact(y[stats::complete.cases(y), ])
r
}
