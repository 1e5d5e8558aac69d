# Checks every figure of the built site (tools/site.R) against a direct
# rendering: the same code run again, in the same order and from the same
# seed, each page drawn straight onto a device of the size and resolution
# that the page shows the figure at.  The site's figures are plots recorded
# on one device and replayed for the page; where the two devices differ in
# size, what was sized for the first (a legend's box against its text) no
# longer fits the second, and the figure differs from the direct one.
# Examples (one unit per help topic) run as pkgdown runs them: seed 1014
# once, the topics in pkgdown's order, values printed when visible; an
# article's chunks run in order in one environment, each at its own figure
# size (read from the chunk options through knitr, without running the
# chunks: only the set-up chunks that are not shown run there).  A figure
# passes when it has the direct page's size in pixels and, averaged over
# blocks of 4 by 4 pixels, at most 2% of it differs by more than 0.15 in
# some channel: the page's figure is replayed at twice the resolution it was
# drawn at, which moves text and box edges by a pixel here and there, while
# a figure sized for another device differs over a tenth of it or more.  Ends with
# "site-figures: N passed, N failed", one count per figure (a figure
# missing on either side fails).
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
site <- normalizePath(Sys.getenv("ZTAL_SITE", "site"))
suppressPackageStartupMessages(library(zTal))

pkg <- pkgdown::as_pkgdown(".")
fig <- pkg$figures
retina <- fig$fig.retina
dpi <- fig$dpi
if (is.null(fig$fig.height)) fig$fig.height <- fig$fig.width * (if (is.null(fig$fig.asp)) 1 / 1.618 else fig$fig.asp)
work <- tempfile("site-figures")
dir.create(work)

# The images of a page of the site, in order (not the logo).
page_images <- function(html) {
  doc <- xml2::read_html(html)
  src <- xml2::xml_attr(xml2::xml_find_all(doc, "//main//img"), "src")
  file.path(dirname(html), src[!is.na(src) & nzchar(src)])
}

# Runs `code` in `envir`, every page drawn onto a device of `width` by
# `height` inches at the site's resolution (in whole pixels at the page's
# resolution first, as pkgdown sizes the examples' figures, for `whole`);
# the pages' files, in order.
direct_pages <- function(code, envir, width, height, name, whole = FALSE) {
  pattern <- file.path(work, paste0(name, "-%03d.png"))
  if (whole) {
    ragg::agg_png(pattern, width = round(dpi * width) * retina, height = round(dpi * height) * retina,
                  res = dpi * retina, bg = NA)
  } else {
    ragg::agg_png(pattern, width = width, height = height, units = "in", res = dpi * retina,
                  bg = NA)
  }
  on.exit(grDevices::dev.off())
  evaluate::evaluate(code, envir, new_device = FALSE)
  grDevices::dev.off()
  on.exit()
  # Its own pages only: "knn_graph-*" would also take those of "knn_graph-class".
  pages <- sort(Sys.glob(file.path(work, paste0(name, "-[0-9][0-9][0-9].png"))))
  # The device writes a page when it closes, drawn on or not.
  Filter(function(f) max(png::readPNG(f)[, , 4]) > 0, pages)
}

# The chunks of an R Markdown file as knitr reads them: their code and the
# options that decide what is run and shown at which size, with the
# pkgdown's figure settings under the file's own.  Only the chunks that are
# not shown (include = FALSE: set-up) run, as they set the later options.
article_chunks <- function(rmd) {
  chunks <- list()
  knitr::opts_knit$set(out.format = "markdown")
  knitr::opts_chunk$set(dev = "ragg_png", dpi = dpi, fig.retina = retina,
                        fig.width = fig$fig.width, fig.height = fig$fig.height)
  knitr::opts_hooks$set(eval = function(options) {
    chunks[[length(chunks) + 1L]] <<- options[c("label", "code", "eval", "include",
                                                  "fig.width", "fig.height", "fig.show")]
    if (isTRUE(options$include)) options$eval <- FALSE
    options
  })
  on.exit({
    knitr::opts_hooks$restore()
    knitr::opts_chunk$restore()
    knitr::opts_knit$restore()
  })
  knitr::knit(rmd, output = file.path(work, "article.md"), quiet = TRUE,
              envir = new.env(parent = globalenv()))
  chunks
}

# An image as the page shows it (over white), averaged over blocks of k by
# k pixels.
blocks <- function(file, k = 4L) {
  a <- png::readPNG(file)
  alpha <- if (dim(a)[3] == 4L) a[, , 4] else 1
  h <- dim(a)[1] %/% k * k
  w <- dim(a)[2] %/% k * k
  out <- array(0, c(h / k, w / k, 3L))
  for (ch in 1:3) {
    v <- (a[, , ch] * alpha + (1 - alpha))[seq_len(h), seq_len(w)]
    rows <- rowsum(v, rep(seq_len(h / k), each = k)) / k
    out[, , ch] <- t(rowsum(t(rows), rep(seq_len(w / k), each = k)) / k)
  }
  out
}

# Whether the figure `shown` is the direct rendering `drawn`: "" when it
# is, else what differs.
same_figure <- function(shown, drawn) {
  a <- dim(png::readPNG(shown))
  b <- dim(png::readPNG(drawn))
  if (!identical(a[1:2], b[1:2])) {
    return(sprintf("%d x %d pixels, drawn directly %d x %d", a[2], a[1], b[2], b[1]))
  }
  off <- mean(apply(abs(blocks(shown) - blocks(drawn)), 1:2, max) > 0.15)
  if (off > 0.02) return(sprintf("%.1f%% of it differs from the direct rendering", 100 * off))
  ""
}

passed <- failed <- 0L
report <- function(what, shown, drawn) {
  n <- max(length(shown), length(drawn))
  for (i in seq_len(n)) {
    problem <- if (i > length(shown)) "drawn directly, but not on the page" else
      if (i > length(drawn)) "on the page, but not drawn directly" else
        same_figure(shown[i], drawn[i])
    if (nzchar(problem)) {
      failed <<- failed + 1L
      cat(sprintf("FAIL %s, figure %d (%s): %s\n", what, i,
                  if (i <= length(shown)) basename(shown[i]) else "-", problem))
    } else {
      passed <<- passed + 1L
    }
  }
}

# The reference: every topic's examples.
set.seed(1014)
examples_env <- new.env(parent = globalenv())
for (i in seq_len(nrow(pkg$topics))) {
  topic <- pkg$topics[i, ]
  code_file <- file.path(work, paste0(topic$name, ".R"))
  tools::Rd2ex(file.path("man", topic$file_in), code_file, commentDontrun = TRUE,
               commentDonttest = FALSE)
  html <- file.path(site, "reference", topic$file_out)
  shown <- page_images(html)
  if (!file.exists(code_file) && !length(shown)) next
  drawn <- if (file.exists(code_file)) {
    code <- paste(readLines(code_file, encoding = "UTF-8"), collapse = "\n")
    direct_pages(code, new.env(parent = examples_env), fig$fig.width, fig$fig.height,
                 topic$name, whole = TRUE)
  }
  report(paste0("reference/", topic$file_out), shown, drawn)
}

# The articles: every chunk.
for (i in seq_len(nrow(pkg$vignettes))) {
  v <- pkg$vignettes[i, ]
  chunks <- article_chunks(v$file_in)
  shown <- page_images(file.path(site, v$file_out))
  set.seed(1014)
  envir <- new.env(parent = globalenv())
  drawn <- character()
  for (ch in chunks) {
    if (!isTRUE(ch$eval)) next
    pages <- direct_pages(paste(ch$code, collapse = "\n"), envir, ch$fig.width, ch$fig.height,
                          paste0(v$name, "-", ch$label))
    if (isTRUE(ch$include) && !identical(ch$fig.show, "hide")) drawn <- c(drawn, pages)
  }
  report(v$file_out, shown, drawn)
}

cat(sprintf("site-figures: %d passed, %d failed\n", passed, failed))
quit(status = if (failed) 1 else 0, save = "no")
