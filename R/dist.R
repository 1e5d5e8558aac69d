dist_exact <- function(x) {
  x <- as_observations(x)
  if (is.integer(x)) storage.mode(x) <- "double"
  v <- .Call(ztal_dist_exact, x, nrow(x), ncol(x))
  as_dist_object(v, x, match.call())
}

dist_reference <- function(x, use_fma = FALSE, row_major = FALSE) {
  x <- as_observations(x)
  v <- .Call(ztal_dist_reference, x, nrow(x), ncol(x), use_fma, row_major)
  if (is.null(v)) return(NULL)
  as_dist_object(v, x, match.call())
}
