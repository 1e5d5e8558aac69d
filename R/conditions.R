# How the R layer refuses, and the texts its messages are made of.  Each
# entry point finds the user's call once with user_call() and hands it to
# every check it makes; refuse() raises every refusal from that call, as an
# error of class "zTal_error" and the class of its kind (see
# man/zTal-conditions.Rd):
# - zTal_bad_argument: an argument of the wrong type, shape, size or range;
# - zTal_bad_data: values no result can be made from (NA, NaN or Inf
#   values, vertex numbers out of range, a vertex joined to itself, data
#   whose rows are all equal);
# - zTal_damaged_graph: a "kmst" graph whose attributes are missing or
#   disagree with its edges;
# - zTal_layer_failure: the k edge-disjoint layers asked for cannot be
#   built; the condition holds k, n and largest_k, the largest k that builds;
# - zTal_overflow: a value past what a double, an integer or an R matrix
#   holds (distances that overflow to Inf, a count past 2^53 / 3, too many
#   edges), or below what a double tells from 0 (distances of rows that
#   differ underflowing to 0);
# - zTal_memory: a build whose memory cannot be had; the condition holds
#   the bytes it needs and those available;
# - zTal_missing_package: a suggested package the call needs is not
#   installed.
# A refusal describes the offending value with describe() and first_few().

# The call the user made, for a refusal to come from: the generic's call
# (plot(g)) when the function was reached as a method through its generic,
# the function's own call otherwise.  Called from the entry point itself.
user_call <- function() {
  n <- sys.parent(1L)
  if (n > 1L && exists(".Generic", envir = sys.frame(n), inherits = FALSE)) {
    sys.call(n - 1L)
  } else {
    sys.call(n)
  }
}

# Raises a refusal with `message` from the user's call `call`: an error of
# the classes `class` (one kind, above), "zTal_error", "error" and
# "condition", with the fields `...` (such as largest_k) beside message and
# call.
refuse <- function(message, call, class = "zTal_bad_argument", ...) {
  stop(structure(class = c(class, "zTal_error", "error", "condition"),
                 list(message = message, call = call, ...)))
}

# Raises a message (a condition of class "message") with `text` from the
# user's call `call`, of the classes `class`, "zTal_message", "message" and
# "condition", so that a caller can muffle one kind alone
# (suppressMessages(..., classes = "zTal_ties_message")); the text ends
# with a newline, as message() ends its own.
inform <- function(text, call, class) {
  message(structure(class = c(class, "zTal_message", "message", "condition"),
                    list(message = paste0(text, "\n"), call = call)))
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

# A count for messages, with thousands marked: "10,700,000".
big_number <- function(v) format(v, big.mark = ",", scientific = FALSE, trim = TRUE)

# A share as a percentage with three significant digits, without exponent.
percent <- function(share) trimws(formatC(100 * share, digits = 3, format = "fg"))

# The first of two values that is not NULL.
or_else <- function(a, b) if (is.null(a)) b else a

# A single whole number, finite and within the integers (what k, j, n and
# the like must be).
is_whole_number <- function(x) {
  is.numeric(x) && length(x) == 1L && !is.na(x) && is.finite(x) &&
    x == trunc(x) && abs(x) <= .Machine$integer.max
}
