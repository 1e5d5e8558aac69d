# Builds the package's site with pkgdown from the checkout into site/, with
# no network: the package comes from the checkout's library (make install),
# pkgdown looks up no CRAN page, and every download is sent to a closed
# local port, so that a lookup (downlit asks other packages' sites for their
# index to link to their functions) fails at once instead of reaching out;
# such names then stay plain text.  A warning fails the build.  Ends with
# "site-build: N passed, N failed".
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
closed <- "http://127.0.0.1:9"
Sys.setenv(http_proxy = closed, https_proxy = closed, HTTP_PROXY = closed,
           HTTPS_PROXY = closed, ftp_proxy = closed, no_proxy = "", NO_PROXY = "")
options(pkgdown.internet = FALSE, repos = c(CRAN = closed), timeout = 5)

# The Markdown pages that README.md links to, as pages of the site in its
# layout (pkgdown turns the links to them into links to .html pages).
extra_pages <- c("bench/README.md" = "Benchmarks",
                 "tools/reliability/README.md" = "Reliability gates")
build_extra_pages <- function(pkg) {
  for (md in names(extra_pages)) {
    body <- tempfile(fileext = ".html")
    rmarkdown::pandoc_convert(normalizePath(md), to = "html5", from = "gfm", output = body)
    out <- sub("\\.md$", ".html", md)
    dir.create(file.path(pkg$dst_path, dirname(out)), recursive = TRUE, showWarnings = FALSE)
    pkgdown::render_page(pkg, "title-body",
                         list(pagetitle = extra_pages[[md]],
                              body = paste(readLines(body, encoding = "UTF-8"), collapse = "\n")),
                         out)
  }
}

# Maths: Debian's pkgdown template loads MathJax from the system's copy
# (file:///usr/share/javascript/mathjax), which a page served over HTTP may
# not load, and its configuration from a CDN.  The site carries the part of
# that copy that its TeX needs, and every page loads it from there.
mathjax_system <- "/usr/share/javascript/mathjax"
mathjax_parts <- c("MathJax.js", "config/TeX-AMS_CHTML.js", "extensions", "jax/input/TeX",
                   "jax/output/CommonHTML", "jax/element", "fonts/HTML-CSS/TeX/woff",
                   "localization/en")
localise_mathjax <- function(site) {
  if (!file.exists(file.path(mathjax_system, "MathJax.js"))) {
    stop("MathJax is not in ", mathjax_system, ": install Debian's libjs-mathjax")
  }
  for (part in mathjax_parts) {
    to <- file.path(site, "mathjax", dirname(part))
    dir.create(to, recursive = TRUE, showWarnings = FALSE)
    file.copy(file.path(mathjax_system, part), to, recursive = TRUE)
  }
  pages <- list.files(site, "\\.html$", recursive = TRUE)
  for (page in pages) {
    path <- file.path(site, page)
    html <- readLines(path, encoding = "UTF-8", warn = FALSE)
    root <- strrep("../", lengths(strsplit(page, "/", fixed = TRUE)) - 1L)
    local <- sprintf('<script src="%smathjax/MathJax.js?config=TeX-AMS_CHTML"></script>', root)
    html <- gsub('<script src="file:///usr/share/javascript/mathjax/MathJax.js"[^>]*></script>',
                 local, html)
    html <- gsub('<script src="https://[^"]*/mathjax/[^"]*"[^>]*></script>', "", html)
    writeLines(html, path, useBytes = TRUE)
  }
}

# The contents list ("On this page"): the template fills it in the browser
# with bootstrap-toc, fetched from a CDN, so offline it stays empty.  Every
# page gets it written out from its own headings (the h2 and h3 with an id
# in main, as bootstrap-toc reads them), and the CDN script gives way to a
# local one that leaves the written list as it is (pkgdown.js still calls
# Toc.init()).
toc_stub <- "window.Toc = { init: function () {} };\n"
static_contents <- function(site) {
  writeLines(toc_stub, file.path(site, "toc-static.js"))
  pages <- list.files(site, "\\.html$", recursive = TRUE)
  for (page in pages) {
    path <- file.path(site, page)
    html <- paste(readLines(path, encoding = "UTF-8", warn = FALSE), collapse = "\n")
    root <- strrep("../", lengths(strsplit(page, "/", fixed = TRUE)) - 1L)
    html <- gsub('<script src="https://[^"]*/bootstrap-toc[^"]*"[^>]*></script>',
                 sprintf('<script src="%stoc-static.js"></script>', root), html)
    nav <- '<nav id="toc"><h2>On this page</h2>'
    if (!grepl(nav, html, fixed = TRUE)) {
      writeLines(html, path, useBytes = TRUE)
      next
    }
    doc <- xml2::read_html(path)
    heads <- xml2::xml_find_all(doc, "//main//*[self::h2 or self::h3][@id]")
    items <- character()
    open_sub <- FALSE
    for (h in heads) {
      link <- sprintf('<li class="nav-item"><a class="nav-link" href="#%s">%s</a>',
                      xml2::xml_attr(h, "id"), html_text(trimws(xml2::xml_text(h))))
      if (xml2::xml_name(h) == "h3") {
        if (!open_sub) {
          if (!length(items)) items <- '<li class="nav-item">'
          items[length(items)] <- sub("</li>$", "", items[length(items)])
          items <- c(items, '<ul class="nav nav-pills flex-column">')
          open_sub <- TRUE
        }
        items <- c(items, paste0(link, "</li>"))
      } else {
        if (open_sub) items <- c(items, "</ul></li>")
        open_sub <- FALSE
        items <- c(items, paste0(link, "</li>"))
      }
    }
    if (open_sub) items <- c(items, "</ul></li>")
    list_html <- if (length(items)) {
      paste0('<ul class="nav nav-pills flex-column">', paste(items, collapse = ""), "</ul>")
    } else ""
    writeLines(sub(nav, paste0(nav, list_html), html, fixed = TRUE), path, useBytes = TRUE)
  }
}
html_text <- function(x) {
  gsub(">", "&gt;", gsub("<", "&lt;", gsub("&", "&amp;", x, fixed = TRUE), fixed = TRUE),
       fixed = TRUE)
}

# The examples are drawn on ragg's default device, which writes each page
# into the reference folder as Rplot001.png, ...: files that no page shows.
drop_drafts <- function(site) {
  unlink(list.files(file.path(site, "reference"), "^Rplot[0-9]+\\.png$", full.names = TRUE))
}

warnings_seen <- character()
ok <- tryCatch(withCallingHandlers({
  pkgdown::build_site(".", preview = FALSE, install = FALSE, new_process = FALSE)
  pkg <- pkgdown::as_pkgdown(".")
  build_extra_pages(pkg)
  localise_mathjax(pkg$dst_path)
  static_contents(pkg$dst_path)
  drop_drafts(pkg$dst_path)
  TRUE
}, warning = function(w) {
  warnings_seen <<- c(warnings_seen, conditionMessage(w))
  invokeRestart("muffleWarning")
}), error = function(e) {
  message("site: the build failed: ", conditionMessage(e))
  FALSE
})
if (length(warnings_seen)) {
  message("site: the build warned:\n", paste0("  ", warnings_seen, collapse = "\n"))
  ok <- FALSE
}
cat(sprintf("site-build: %d passed, %d failed\n", ok, !ok))
quit(status = if (ok) 0 else 1, save = "no")
