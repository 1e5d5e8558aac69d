# How the R layer refuses, and the texts its messages are made of.  Every
# refusal comes from the user's call (method_call() finds it for a method)
# and describes the offending value with describe() and first_few().

# The call the user made, for a method to refuse from: the generic's call
# (plot(g)) when the method was reached through its generic, the method's own
# call when it was called by name.  Called from the method itself.
method_call <- function() {
  n <- sys.parent(1L)
  if (n > 1L && exists(".Generic", envir = sys.frame(n), inherits = FALSE)) {
    sys.call(n - 1L)
  } else {
    sys.call(n)
  }
}

# Raises an error from the user's call `call` (by default the caller of the
# function that calls argument_error()).
argument_error <- function(..., call = sys.call(-1)) {
  stop(errorCondition(paste0(...), call = call))
}

# A short description of a value for messages: the value itself when it is
# one short atomic value, otherwise its kind and shape.
describe <- function(x) {
  if (is.null(x)) return("NULL")
  if (inherits(x, "dist")) {
    return(sprintf("a \"dist\" object of %s observations", format(attr(x, "Size"))))
  }
  if (inherits(x, "kmst")) return("a \"kmst\" graph")
  if (is.data.frame(x)) {
    return(sprintf("a data frame of %d rows and %d columns", nrow(x), ncol(x)))
  }
  if (is.factor(x)) return(sprintf("a factor of length %d", length(x)))
  if (inherits(x, "Matrix")) {
    return(sprintf("a %d x %d \"%s\" matrix of the Matrix package", nrow(x), ncol(x),
                   class(x)[1L]))
  }
  if (is.matrix(x)) {
    return(sprintf("a %d x %d %s matrix", nrow(x), ncol(x), value_kind(x)))
  }
  if (is.atomic(x) && length(dim(x)) == 1L) {
    return(sprintf("a one-dimensional %s array of length %d", value_kind(x), length(x)))
  }
  if (is.atomic(x) && !is.null(dim(x))) {
    return(sprintf("a %s %s array", paste(dim(x), collapse = " x "), value_kind(x)))
  }
  if (is.atomic(x) && length(x) >= 1L && length(x) <= 4L) {
    one <- vapply(seq_along(x), function(i) short_value(x[[i]]), "")
    return(if (length(x) == 1L) one else paste0("c(", paste(one, collapse = ", "), ")"))
  }
  if (is.atomic(x)) return(sprintf("a %s vector of length %d", value_kind(x), length(x)))
  if (is.list(x)) return(sprintf("a list of length %d", length(x)))
  sprintf("an object of class \"%s\"", class(x)[1L])
}

value_kind <- function(x) {
  switch(typeof(x), double = , integer = "numeric", typeof(x))
}

short_value <- function(v) {
  if (is.character(v)) return(encodeString(v, quote = "\""))
  if (is.double(v)) return(format(v, digits = 15))
  as.character(v)
}

# A list of numbers for messages: the first `most` of them, then how many more.
first_few <- function(v, most = 5L) {
  shown <- paste(v[seq_len(min(length(v), most))], collapse = ", ")
  if (length(v) > most) shown <- sprintf("%s and %d more", shown, length(v) - most)
  shown
}

# The first of two values that is not NULL.
or_else <- function(a, b) if (is.null(a)) b else a
