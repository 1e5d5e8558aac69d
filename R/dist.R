# Euclidean distances between the rows of an observation matrix.

dist_exact <- function(x) {
  call <- user_call()
  x <- as_observations(x, "x", call)
  if (nrow(x) < 2L) return(as_dist_object(numeric(0), x, match.call()))
  check_finite_rows(x, "x", call = call)
  v <- .Call(ztal_dist_exact, x, nrow(x), ncol(x))
  # Attributes one at a time on the fresh vector: the copy rule, R/build.R.
  for (a in dist_attributes(x, match.call())) attr(v, a[[1]]) <- a[[2]]
  v
}

# NULL on non-finite data, as the routine answers: callers test for it.
dist_reference <- function(x, use_fma = FALSE, row_major = FALSE) {
  call <- user_call()
  x <- as_observations(x, "x", call)
  check_flag(use_fma, "use_fma", call)
  check_flag(row_major, "row_major", call)
  if (nrow(x) < 2L) return(as_dist_object(numeric(0), x, match.call()))
  v <- .Call(ztal_dist_reference, x, nrow(x), ncol(x), use_fma, row_major)
  if (is.null(v)) return(NULL)
  for (a in dist_attributes(x, match.call())) attr(v, a[[1]]) <- a[[2]]
  v
}

# The attributes of a stats::dist object of the rows of `x`, in the order
# stats::dist() sets them, as (name, value) pairs, to be set one at a time
# with attr<- (the copy rule, R/build.R).
dist_attributes <- function(x, call) {
  labels <- rownames(x)
  c(list(list("Size", nrow(x))),
    if (!is.null(labels)) list(list("Labels", labels)),
    list(list("Diag", FALSE), list("Upper", FALSE), list("method", "euclidean"),
         list("call", call), list("class", "dist")))
}

# An empty dist object, for zero or one observation.
as_dist_object <- function(v, x, call) {
  for (a in dist_attributes(x, call)) attr(v, a[[1]]) <- a[[2]]
  v
}
