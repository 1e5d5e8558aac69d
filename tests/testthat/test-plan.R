# The build plan: k and knn resolved against the rows the graph joins, and
# the diagnoses that both builds share (underflow, overflow, memory), named
# alike whichever build runs.

test_that("k = \"sqrt\" and knn are resolved against the distinct rows joined", {
  set.seed(61)
  v <- sample(1:100, 10000, TRUE)
  x <- cbind(v, v %% 7)
  # 100 distinct rows: k = floor(sqrt(100)) = 10, for which knn = 25 is enough.
  g <- kmst(x, "sqrt", distinct = TRUE, build = "neighbours", knn = 25)
  expect_identical(attr(g, "k"), 10L)
  expect_identical(attr(g, "neighbours")$knn, 25L)
  dense <- kmst(x, "sqrt", distinct = TRUE)
  # Both builds' first layers are minimum spanning trees of the same rows.
  expect_identical(sort(weights(first_layers(kmst(x, 10, distinct = TRUE, layers = TRUE), 1))),
                   sort(weights(first_layers(kmst(x, 10, distinct = TRUE, layers = TRUE,
                                                  build = "neighbours"), 1))))
  expect_identical(attr(dense, "k"), 10L)
  # Too few for that k, and the refusal speaks of the distinct rows.
  expect_identical(error_text(kmst(x, "sqrt", distinct = TRUE, build = "neighbours", knn = 19)),
                   paste0("`knn` must be a single whole number of at least 2k = 20 (the nearest ",
                          "neighbours of each distinct row that the k = 10 layers draw on; by ",
                          "default max(3k, min(15, 2k + 6)) = 30), not 19"))
})

test_that("knn past the integers asks for every other row", {
  set.seed(62)
  x <- matrix(rnorm(80), 40)
  g <- kmst(x, 2, build = "neighbours", knn = 1e10)
  expect_identical(attr(g, "neighbours")$knn, 39L)
  expect_identical(as.matrix(g), as.matrix(kmst(x, 2)))
  for (bad in list(2.5, NA, "a", c(20, 30), Inf, -4)) {
    e <- tryCatch(kmst(x, 2, build = "neighbours", knn = bad), error = identity)
    expect_s3_class(e, "zTal_bad_argument")
    expect_match(conditionMessage(e), "^`knn` must be a single whole number of at least 2k = 4")
  }
})

test_that("distances that all underflow are refused for every k, by both builds", {
  set.seed(63)
  x <- matrix(rnorm(60), 30) * 1e-170
  for (k in 1:3) {
    for (build in c("dense", "neighbours")) {
      cl <- bquote(kmst(x, .(k), build = .(build)))
      e <- tryCatch(eval(cl), error = identity)
      expect_s3_class(e, "zTal_overflow")
      expect_match(conditionMessage(e), "^`x` holds observations that differ but whose distance underflows to 0",
                   info = paste(k, build))
      expect_identical(conditionCall(e), cl)
    }
  }
  # Over distinct rows too, and with layers recorded.
  e <- tryCatch(kmst(rbind(x, x), 2, distinct = TRUE, layers = TRUE), error = identity)
  expect_match(conditionMessage(e), "^`x` holds distinct rows that differ but whose distance underflows")
})

test_that("overflowing distances are named by the rows that overflow, by both builds", {
  big <- rbind(c(1e308, 0), c(1e308, 0), c(-1e308, 0), c(0, 1), c(0, 2))
  for (build in c("dense", "neighbours")) {
    e <- tryCatch(kmst(big, 1, distinct = TRUE, build = build), error = identity)
    expect_s3_class(e, "zTal_overflow")
    expect_match(conditionMessage(e), paste0(
      "^`x` is finite, but 5 of the 6 distances between its distinct rows overflow to Inf ",
      "\\(between the rows \\(-1e\\+308, 0\\) and \\(0, 1\\) \\(first at observations 3 and 4\\)"),
      info = build)
    e <- tryCatch(kmst(big, 1, build = build), error = identity)
    expect_match(conditionMessage(e), "^`x` is finite, but 8 of its 10 distances overflow to Inf \\(between observations 1 and 3;",
                 info = build)
  }
})

test_that("the fallback message speaks of the rows the build joins", {
  cost <- list(knn = 15L, fallback = 8e5, pairs = 1e6, groups = 1, cross = 0)
  said <- function(plan) {
    got <- NULL
    withCallingHandlers(zTal:::fallback_message(cost, plan),
                        zTal_fallback_message = function(m) {
                          got <<- m
                          invokeRestart("muffleMessage")
                        })
    got
  }
  over_rows <- list(naming = zTal:::observation_naming(), distinct = NULL, call = quote(kmst(x)))
  m <- said(over_rows)
  expect_s3_class(m, c("zTal_fallback_message", "zTal_message"))
  expect_identical(conditionCall(m), quote(kmst(x)))
  expect_match(conditionMessage(m), "nearest neighbours of the observations did not reach")
  expect_match(conditionMessage(m), "distinct = TRUE builds the graph over the distinct rows")
  distinct <- list(naming = zTal:::distinct_naming(c("1", "2"), c(1L, 2L, 2L)),
                   distinct = list(counts = c(1L, 2L), vertex = c(1L, 2L, 2L)),
                   call = quote(kmst(x, distinct = TRUE)))
  m <- said(distinct)
  expect_match(conditionMessage(m), "nearest neighbours of the distinct rows did not reach")
  expect_false(grepl("distinct = TRUE|observations|equal rows", conditionMessage(m)))
  # Below half of the neighbour pass, nothing is said.
  cost$fallback <- 4e5
  expect_null(said(over_rows))
})

test_that("a build that the process cannot hold is refused as such, tied data at 12 n^2", {
  skip_if(is.null(get0("mem.maxVSize", baseenv(), mode = "function")), "no mem.maxVSize() in this R")
  n <- 3000L
  # In a fresh process, whose heap is small enough for the limit to hold:
  # room for 8 n^2 bytes and a little, not for 12 n^2.  Smooth data build;
  # counts, which the routine's look sends to its working matrix of doubles,
  # are refused before the build; 64 distinct rows repeated, which the look
  # takes for codes and the first layer gives up for doubles, are refused
  # as the build asks for them.
  got <- in_fresh_r(sprintf('
    n <- %d
    set.seed(65)
    smooth <- matrix(stats::runif(2 * n), n)
    counts <- matrix(stats::rpois(5 * n, 3), n)
    few <- matrix(sample(0:3, 3 * n, TRUE), n)
    suits <- vapply(list(smooth, counts, few), function(x) {
      p <- zTal:::observation_plan(x, 1, FALSE, "fixed", TRUE, FALSE, "dense", NULL, quote(kmst(x)))
      zTal:::codes_suit(n, function(q) zTal:::column_distances(p, q))
    }, NA)
    mem.maxVSize(ceiling(gc()[2, 2] + (10 * n^2 + 2^22) / 2^20))
    out <- function(e) list(class = class(e), call = if (inherits(e, "error")) deparse(conditionCall(e)),
                            message = if (inherits(e, "error")) conditionMessage(e),
                            bytes = if (is.list(e)) e$bytes)
    list(suits = suits, smooth = out(kmst(smooth, 1)),
         before = out(tryCatch(kmst(counts, 1, ties = "random"), error = identity)),
         during = out(tryCatch(kmst(few, 1, ties = "random"), error = identity)))', n))
  expect_identical(got$suits, c(TRUE, FALSE, TRUE))
  expect_identical(got$smooth$class, c("kmst", "matrix", "array"))
  expect_identical(got$before$class, c("zTal_memory", "zTal_error", "error", "condition"))
  expect_identical(got$before$call, 'kmst(counts, 1, ties = "random")')
  expect_identical(got$before$bytes, zTal:::build_bytes(n, doubles = TRUE))
  expect_match(got$before$message, paste0(
    "needs at least 108.0 MB \\(12 n\\^2 bytes: the distances and the build's working memory, ",
    "of doubles where the distances tie as these do\\), more than the [0-9.]+ MB left below ",
    "R's limit on vector memory \\(mem.maxVSize\\(\\) = [0-9]+, in units of 2\\^20 bytes"))
  expect_identical(got$during$class, c("zTal_memory", "zTal_error", "error", "condition"))
  expect_identical(got$during$call, 'kmst(few, 1, ties = "random")')
  expect_match(got$during$message, paste0(
    "^the build of k = 1 layers over 3,000 observations could not have the memory it asked ",
    "for \\(.*\\); it needs about 108.0 MB"))
})

test_that("the look at the codes reads them as the routine codes them", {
  w <- c(0, -0, 1, 0.5, 1 + 2^-22, 1 + 2^-23, 1 + 2^-40, 3, 2^-130, 2^-1074, 1e300, -7.25,
         sqrt(2), sqrt(2) * (1 + 2^-50), Inf, NaN)
  code <- zTal:::weight_codes(w)
  # Held by the grid of floats with 22 fraction bits: even, and equal only
  # to themselves.
  expect_identical(code$odd, c(FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, FALSE, TRUE, TRUE,
                               TRUE, FALSE, TRUE, TRUE, FALSE, FALSE))
  expect_identical(code$value[1], code$value[2])
  expect_identical(code$value[6], code$value[7])
  expect_identical(code$value[13], code$value[14])
  expect_identical(code$value[9], code$value[10])
  expect_lt(code$value[12], 0)
  # Ordered as the weights are, where they differ by more than a code.
  o <- c(12, 1, 10, 4, 3, 5, 13, 8, 11, 15)
  expect_false(is.unsorted(code$value[o]))
})

test_that("R's refusal to allocate during a build is a refusal of the build's memory", {
  plan <- list(k = 2L, N = 50000L, d = NULL, naming = list(what = "observations"),
               call = quote(kmst(x, 2)))
  # R's own refusal, in R's words (no allocation is tried: a sanitizer would
  # report the attempt).
  refusal <- function() stop(gettextf("cannot allocate vector of size %0.1f Gb", 32.5, domain = "R"))
  e <- tryCatch(zTal:::refused_by(refusal, character(), function() NULL,
                                  plan$call, memory = function(e) zTal:::memory_failure(e, plan)),
                error = identity)
  expect_s3_class(e, "zTal_memory")
  expect_identical(conditionCall(e), quote(kmst(x, 2)))
  expect_match(conditionMessage(e), paste0(
    "^the build of k = 2 layers over 50,000 observations could not have the memory it asked ",
    "for \\(cannot allocate vector of size .*\\); it needs about 30.0 GB"))
  # Other errors pass as they are, from the user's call.
  e <- tryCatch(zTal:::refused_by(function() stop("other"), character(), function() NULL,
                                  plan$call, memory = function(e) zTal:::memory_failure(e, plan)),
                error = identity)
  expect_identical(conditionMessage(e), "other")
  expect_identical(conditionCall(e), quote(kmst(x, 2)))
})

test_that("mst_adjacency() counts its memory before it starts", {
  skip_if(is.null(get0("mem.maxVSize", baseenv(), mode = "function")), "no mem.maxVSize() in this R")
  # Room for w (48 MiB) and 60 MiB more, in a fresh process.
  got <- in_fresh_r('
    mem.maxVSize(ceiling(gc()[2, 2] + 48 + 60))
    n <- 2500L
    w <- matrix(stats::runif(n * n), n)
    e <- tryCatch(mst_adjacency(w), error = identity)
    list(class = class(e), call = deparse(conditionCall(e)), message = conditionMessage(e))')
  expect_identical(got$class, c("zTal_memory", "zTal_error", "error", "condition"))
  expect_identical(got$call, "mst_adjacency(w)")
  expect_match(got$message, paste0(
    "^`w` is a 2500 x 2500 matrix of weights: the build of its layers needs at least 75.0 MB ",
    "\\(12 n\\^2 bytes: the build's working memory of codes and its result\\)"))
})

test_that("the memory ceiling reads the process's limits", {
  skip_if_not(file.exists("/proc/self/limits"))
  # A sanitizer's shadow memory takes more address space than the limit.
  skip_if(grepl("asan", Sys.getenv("LD_PRELOAD")), "R under the address sanitizer")
  got <- in_fresh_r("zTal:::memory_ceiling()$what", shell = "ulimit -v 1500000")
  expect_match(got, "left below this process's limit on its address space \\(ulimit -v: 1.5 GB")
})
