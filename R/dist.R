# Euclidean distances between the rows of an observation matrix.

dist_exact <- function(x) {
  x <- as_observations(x)
  if (nrow(x) < 2L) return(as_dist_object(numeric(0), x, match.call()))
  check_finite_rows(x)
  v <- .Call(ztal_dist_exact, x, nrow(x), ncol(x))
  as_dist_object(v, x, match.call())
}

# NULL on non-finite data, as the routine answers: callers test for it.
dist_reference <- function(x, use_fma = FALSE, row_major = FALSE) {
  x <- as_observations(x)
  check_flag(use_fma, "use_fma")
  check_flag(row_major, "row_major")
  if (nrow(x) < 2L) return(as_dist_object(numeric(0), x, match.call()))
  v <- .Call(ztal_dist_reference, x, nrow(x), ncol(x), use_fma, row_major)
  if (is.null(v)) return(NULL)
  as_dist_object(v, x, match.call())
}

# Attributes of a stats::dist object around a dist vector.
as_dist_object <- function(v, x, call) {
  labels <- rownames(x)
  attributes(v) <- c(list(Size = nrow(x)),
                     if (!is.null(labels)) list(Labels = labels),
                     list(Diag = FALSE, Upper = FALSE, method = "euclidean",
                          call = call, class = "dist"))
  v
}
