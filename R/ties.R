# Ties among the edge lengths.  The routine settles equal distances by
# positions, so with ties the graph depends on the order of the observations.
# ties = "random" numbers the vertices in a random order (a permutation from
# R's generator), builds the layers on the distances in that order and
# numbers the edges back (build.R).  With distinct distances the layers are
# unique and both ways give the same edges.

# The number of edges whose length equals that of another edge.
tied_edges <- function(w) {
  if (!length(w)) return(0L)
  sum(duplicated(w) | duplicated(w, fromLast = TRUE))
}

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
