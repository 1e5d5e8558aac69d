# Ties settled at random.  The routine settles equal distances by positions,
# so with ties the graph depends on the order of the observations.
# ties = "random" numbers the vertices in a random order (a permutation from
# R's generator), builds the layers on the distances in that order and
# numbers the edges back.  With distinct distances the layers are unique and
# both ways give the same edges.

# Position (from 1, a double) of the pair a < b in the dist vector of n
# observations.  Doubles, so that positions past 2^31 in long vectors are
# exact.
dist_index <- function(a, b, n) {
  a <- as.double(a)
  n * (a - 1) - a * (a - 1) / 2 + (as.double(b) - a)
}

# The dist vector of the observations in the order `p` (vertex i of the
# result is observation p[i]), built column by column: each column is one
# gather from `d`, so the extra memory is the result and a few vectors of n.
permuted_dist <- function(d, n, p) {
  out <- vector(if (is.integer(d)) "integer" else "double", n * (n - 1) / 2)
  v <- as.double(seq_len(n))
  # The pair a < b stands at start[a] + b.
  start <- n * (v - 1) - v * (v - 1) / 2 - v
  at <- 0
  every <- collect_every(n)
  since <- 0
  for (j in seq_len(n - 1L)) {
    since <- since + (n - j)
    if (since >= every) {
      gc(full = FALSE)
      since <- 0
    }
    # Column j pairs observation p[j] with p[j + 1], ..., p[n].
    r <- p[(j + 1L):n]
    pj <- p[j]
    at_d <- start[pj] + r
    below <- r < pj
    at_d[below] <- start[r[below]] + pj
    out[at + seq_len(n - j)] <- d[at_d]
    at <- at + (n - j)
  }
  out
}

# How many values permuted_dist() gathers between two collections.  Each
# column leaves some 44 bytes of temporaries per value.  R collects them only
# when its heap limit, raised by the result, is reached; a young-generation
# collection every n^2/128 values (at least 2^16) keeps them below n^2/3
# bytes.  In doubles: n^2 passes 2^31 from n = 46,341 on.
collect_every <- function(n) max(2^16, as.double(n)^2 / 128)

# The message of kmst() and mst_edges() when `ties` was left at its default
# and the graph's edge lengths tie: the order of the rows then settled which
# of the equal edges were taken, which a test on the graph must not let
# happen.  Its class, "zTal_ties_message", lets a caller muffle it alone;
# ties = "fixed" given explicitly keeps the same graph without it.
tied_order_message <- function(g, fun, call) {
  tied <- tied_edges(weights(g))
  if (!tied) return(invisible(NULL))
  distinct <- if (fun == "kmst") {
    "distinct = TRUE for data with repeated rows (a graph over the distinct rows, whose order their values fix)"
  } else {
    "kmst(x, k, distinct = TRUE) from the observations for data with repeated rows (a graph over the distinct rows, whose order their values fix)"
  }
  text <- sprintf(paste0(
    "%s(): %d of the graph's %d edges share their length with another edge, so the order of ",
    "the rows settled which of the equal edges were taken. Choose: ties = \"random\" for a ",
    "test on the observations, %s, or ties = \"fixed\" to keep the order's choice ",
    "without this message."), fun, tied, nrow(g), distinct)
  message(structure(class = c("zTal_ties_message", "message", "condition"),
                    list(message = paste0(text, "\n"), call = call)))
}
