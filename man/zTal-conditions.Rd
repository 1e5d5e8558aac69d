\name{zTal-conditions}
\alias{zTal-conditions}
\alias{zTal_error}
\alias{zTal_bad_argument}
\alias{zTal_bad_data}
\alias{zTal_damaged_graph}
\alias{zTal_layer_failure}
\alias{zTal_overflow}
\alias{zTal_memory}
\alias{zTal_missing_package}
\alias{zTal_message}
\alias{zTal_ties_message}
\alias{zTal_fallback_message}
\alias{zTal_coinciding_message}
\alias{zTal_isolated_message}
\title{The classes of zTal's refusals and messages}
\description{
Every refusal of the package is an error of class \code{"zTal_error"} and
of one class that names its kind, so that code can catch one kind and go
on. It comes from the call you typed: \code{conditionCall(e)} is
\code{kmst(x, 99)}, not a function inside the package, and for a method it
is the call of the generic (\code{plot(g, x)}, \code{print(g)}).
}
\section{Classes}{
\describe{
\item{\code{"zTal_bad_argument"}}{an argument of the wrong type, shape,
size or range: \code{k} past \eqn{\lfloor n/2 \rfloor}{floor(n/2)}, a
matrix where a \code{"dist"} object is taken, groups of the wrong length,
a graph that does not record what the call needs.}
\item{\code{"zTal_bad_data"}}{values from which no result can be made:
\code{NA}, \code{NaN} or \code{Inf} among the observations, distances or
weights; vertex numbers outside 1 to \code{n}; a vertex joined to itself in
\code{graph_x5()} and \code{edge_count_test()}, or an edge given twice in
\code{edge_count_test()}; observations that are all equal; missing,
\code{NaN} or \code{Inf} groups in \code{group_counts()},
\code{edge_count_test()} and \code{rank_test()}; a rank matrix that is not
symmetric; a graph or rank matrix on which the generalized edge-count
statistic or RISE's is not defined (their covariance matrix is singular).}
\item{\code{"zTal_damaged_graph"}}{a \code{"\link[=kmst-class]{kmst}"}
graph or a \code{"\link[=knn_graph-class]{knn_graph}"} whose attributes are missing or disagree with its edges (edited by
hand, or taken apart and put together again), and likewise another graph
object given to \code{edge_count_test()}.}
\item{\code{"zTal_layer_failure"}}{the \code{k} edge-disjoint layers asked
for cannot be built over the free edges. The condition holds \code{k},
\code{n} and \code{largest_k}, the largest number of layers that builds,
so that code choosing \code{k} can go on with it.}
\item{\code{"zTal_overflow"}}{a value past what a double, an integer or an
R matrix holds: distances of finite observations that overflow to
\code{Inf}, a triangle count in \code{graph_x5()} past what a double holds
exactly, more edges than a matrix can hold; and values below what a
double tells from 0: observations that differ but whose distances
underflow to 0.}
\item{\code{"zTal_memory"}}{a build whose memory cannot be had (at least
\eqn{8 K^2}{8 K^2} bytes for \eqn{K} vertices, \eqn{12 K^2}{12 K^2} on
tied distances), refused before it starts where the process is known not
to have it (see Memory in \code{\link{mst_edges}}: an estimate), or when R
cannot allocate what the build asks for as it runs. The condition holds
\code{bytes}, what the build needs, and \code{available}, the most it can
have (\code{NA} where that is not known).}
\item{\code{"zTal_missing_package"}}{a suggested package that the call
needs (\pkg{igraph}, \pkg{vegan}) is not installed.}
}

}
\section{Messages}{
What the package says without refusing is a message (\code{message()}) of
class \code{"zTal_message"} and of one class that names what it is about,
from the call you typed, so that one kind can be muffled alone, e.g.
\code{suppressMessages(kmst(x, 3), classes = "zTal_ties_message")}:
\describe{
\item{\code{"zTal_ties_message"}}{from \code{kmst()} and
\code{mst_edges()}: edge lengths tie, so that the order of the rows may
have settled which edges were taken (see \code{\link{mst_edges}}); from
\code{knn_graph()}: a vertex's \code{k}-th nearest ties with the next, so
that the vertex numbers settled which neighbours were taken (see
\code{\link{knn_graph}}).}
\item{\code{"zTal_fallback_message"}}{from
\code{kmst(x, k, build = "neighbours")}: the layers needed fallback scans of
more distances than half the neighbour pass (see \code{\link{mst_edges}}).}
\item{\code{"zTal_coinciding_message"}}{from \code{plot()} and
\code{autoplot()}: vertices coincide in the picture, or places are moved apart in it (see
\code{\link{plot.kmst}}).}
\item{\code{"zTal_isolated_message"}}{from \code{edge_count_test()} and
\code{rank_test()}: vertices lie on no edge, so that the statistics rest on
the others (see \code{\link{edge_count_test}}).}
}
}
\section{Catching}{
Catch refusals by their class, not by their text. The messages are written
for people: they name the argument, the offending values and the mend, and
their wording may change between versions, so code that matches message
text (with \code{grepl()} or \code{expect_error(regexp = )}) is fragile;
the classes and the fields of the conditions stay.
}
\seealso{\code{\link{mst_edges}}, \code{\link{kmst}}, \code{\link{tryCatch}}}
\examples{
x <- scale(as.matrix(iris[, 1:4]))
# Ask for more layers than the data allow, and go on with as many as build.
k <- tryCatch({
  kmst(x, 75)
  75L
}, zTal_layer_failure = function(e) e$largest_k)
g <- kmst(x, k)

# Every refusal is a "zTal_error", from the call as typed.
e <- tryCatch(kmst(x, 0), zTal_error = function(e) e)
class(e)
conditionCall(e)
}
\keyword{error}
