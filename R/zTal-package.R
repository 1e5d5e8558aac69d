# Shared helpers of the R interface.

# An observation matrix from a matrix, a data frame or a vector.  Data frames
# must hold numeric columns only; a vector is one coordinate per observation,
# as in stats::dist().  Integer storage is kept, so that callers decide
# whether the routine sees it.
as_observations <- function(x, arg = "x") {
  if (is.data.frame(x)) {
    bad <- !vapply(x, is.numeric, logical(1))
    if (any(bad)) {
      stop(sprintf("`%s` has non-numeric column(s): %s", arg,
                   paste(names(x)[bad], collapse = ", ")), call. = FALSE)
    }
    x <- as.matrix(x)
  } else if (is.null(dim(x)) && is.atomic(x) && !is.null(x)) {
    x <- matrix(x, ncol = 1L, dimnames = list(names(x), NULL))
  }
  x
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
