# ggplot2's autoplot() and fortify() of a "kmst" graph, methods registered
# for ggplot2's generics when ggplot2 is loaded.  They draw the picture that
# plot() draws (kmst_picture(): the same layout, groups, shares and counts)
# from plain layers, segments and points, which users can theme, facet by
# layer and add to.

# The data-frame form of one part of a picture: its edges (one row per piece
# drawn), its vertices (one row each) or its discs (one row per disc drawn).
picture_frame <- function(pic, g, part) {
  if (part == "edges") return(pic$edges)
  if (part == "discs") return(pic$discs)
  n <- attr(g, "n")
  out <- data.frame(vertex = seq_len(n), x = pic$xy[, 1], y = pic$xy[, 2],
                    count = or_else(attr(g, "counts"), rep.int(1L, n)),
                    place = pic$places$place, stringsAsFactors = FALSE)
  if (!is.null(pic$groups)) {
    tab <- pic$groups$table
    pure <- pure_groups(tab)
    G <- length(pic$groups$levels)
    out$group <- ifelse(pure > 0L, pic$groups$levels[pmax(1L, pure)],
                        ifelse(tab[, G + 1L] == rowSums(tab), NA_character_, "several"))
  }
  labels <- attr(g, "labels")
  if (!is.null(labels)) out$label <- labels
  out
}

# The parts of fortify(), for its refusal.
picture_parts <- c("edges", "vertices", "discs")

fortify.kmst <- function(model, data, col = NULL, d = NULL, part = "edges", colours = FALSE,
                         ...) {
  call <- user_call()
  validate_picture_graph(model, "model", call)
  if (missing(data)) refuse_no_positions("fortify", call)
  if (!(is.character(part) && length(part) == 1L && part %in% picture_parts)) {
    refuse(sprintf("`part` must be one of %s, not %s",
                           paste0("\"", picture_parts, "\"", collapse = ", "), describe(part)),
                   call = call)
  }
  pic <- kmst_picture(model, data, d, col, call = call, colours = colours)
  picture_frame(pic, model, part)
}

autoplot.kmst <- function(object, y, col = NULL, d = NULL, edge.col = NULL, lwd = NULL,
                          cex = NULL, labels = FALSE, legend = TRUE, colours = FALSE, ...) {
  call <- user_call()
  validate_picture_graph(object, "object", call)
  if (missing(y)) refuse_no_positions("autoplot", call)
  pic <- kmst_picture(object, y, d, col, edge.col, lwd, cex, labels, call,
                      group_title = groups_title(substitute(col)), colours = colours)
  show_legend <- !is.null(check_legend(legend, call))
  picture_notes(object, pic, call)
  edges <- picture_frame(pic, object, "edges")
  discs <- picture_frame(pic, object, "discs")
  leg <- picture_legend(pic, object)$entries
  # Base graphics widths (1/96 inch) and symbol sizes (cex of 12 points) in
  # ggplot2's units (mm).
  pt <- 72.27 / 25.4
  point_size <- function(size) size * 12 / pt * 0.75
  edges$linewidth <- edges$lwd / pt
  edges$core_width <- edges$core / pt
  discs$point_size <- point_size(discs$size)
  grouped <- !is.null(pic$groups)
  discs$rim <- if (grouped) ifelse(discs$fill == missing_fill, "#4D4D4D", "#FFFFFF") else discs$fill
  lines <- leg[leg$role == "edges", , drop = FALSE]
  fills <- leg[leg$role == "group", , drop = FALSE]
  sizes <- leg[leg$role == "size", , drop = FALSE]
  # The guides beside the panel, kept low enough to stand beside it and not
  # over the title: groups in columns of at most six, the edges' texts on
  # lines of at most 28 characters, the sizes in one row named by their
  # counts.
  guide <- if (show_legend) ggplot2::guide_legend(order = 2L) else "none"
  lines$text <- vapply(lines$text, function(t) paste(strwrap(t, 28), collapse = "\n"), "")
  p <- ggplot2::ggplot() +
    ggplot2::geom_segment(ggplot2::aes(x = x, y = y, xend = xend, yend = yend, colour = colour,
                                       linewidth = linewidth),
                          data = edges, lineend = "round")
  cored <- edges[edges$core > 0, , drop = FALSE]
  if (nrow(cored)) {
    p <- p + ggplot2::geom_segment(ggplot2::aes(x = x, y = y, xend = xend, yend = yend,
                                                colour = core_colour, linewidth = core_width),
                                   data = cored, lineend = "round")
  }
  p <- p + ggplot2::geom_point(ggplot2::aes(x = x, y = y, fill = fill, size = point_size,
                                            colour = rim),
                               data = discs, shape = 21, stroke = rim_width(nrow(pic$places$xy)) / 2,
                               show.legend = c(fill = TRUE, colour = FALSE,
                                               size = nrow(sizes) > 0)) +
    ggplot2::scale_colour_identity(name = "edges", guide = guide, breaks = lines$line,
                                   labels = lines$text,
                                   limits = unique(c(edges$colour, edges$core_colour[edges$core > 0],
                                                     discs$rim, lines$line))) +
    ggplot2::scale_fill_identity(name = or_else(pic$groups$title, "vertices"),
                                 guide = if (grouped && show_legend) {
                                   ggplot2::guide_legend(ncol = ceiling(nrow(fills) / 6), order = 1L)
                                 } else "none",
                                 breaks = fills$fill, labels = fills$text) +
    ggplot2::scale_linewidth_identity()
  # The size key: the sizes drawn for the counts it names (picture_legend()).
  p <- p + if (nrow(sizes) && show_legend) {
    ggplot2::scale_size_identity(
      name = "observations", breaks = point_size(sizes$size),
      labels = formatC(size_key_counts(pic$places$count), format = "d", big.mark = ","),
      limits = range(c(discs$point_size, point_size(sizes$size))),
      guide = ggplot2::guide_legend(nrow = 1L, label.position = "bottom", order = 3L,
                                    override.aes = list(fill = "#7F7F7F", colour = "#FFFFFF")))
  } else {
    ggplot2::scale_size_identity()
  }
  p <- p + ggplot2::labs(title = kmst_title(object), x = pic$xlab, y = pic$ylab)
  if (!is.null(pic$labels)) {
    # Clear of its disc: above it (vjust counts heights of the text, 2.5 mm;
    # the disc's radius is half its size, in mm), below it for the vertices
    # in the top eighth of the drawing, so that no label runs past the panel
    # (under a facet's strip), and towards the inside near the sides.
    outer <- discs[!duplicated(discs$place), , drop = FALSE]
    clear <- (outer$point_size[match(pic$places$place, outer$place)] / 2 + 0.6) / 2.5
    span <- apply(pic$xy, 2, range)
    near_top <- pic$xy[, 2] > span[2, 2] - diff(span[, 2]) / 8
    at <- (pic$xy[, 1] - span[1, 1]) / max(diff(span[, 1]), .Machine$double.xmin)
    p <- p + ggplot2::geom_text(ggplot2::aes(x = x, y = y, label = label, vjust = vjust,
                                             hjust = hjust),
                                data = data.frame(x = pic$xy[, 1], y = pic$xy[, 2],
                                                  label = pic$labels,
                                                  vjust = ifelse(near_top, 1 + clear, -clear),
                                                  hjust = ifelse(at > 0.9, 1, ifelse(at < 0.1, 0, 0.5))),
                                size = 2.5)
  }
  p <- p + ggplot2::theme(plot.title.position = "plot")
  if (isTRUE(pic$asp == 1)) p <- p + ggplot2::coord_fixed()
  p
}
