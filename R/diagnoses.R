# What the data hold that no graph can be made from, found and named alike
# for every build: memory that cannot be had, distances that overflow or
# underflow, values that are not finite, endpoints that are no vertices.
# Each diagnosis raises its refusal from the user's call, named as the plan
# (plan.R) names the vertices, or returns NULL when it finds nothing wrong;
# the builds run them before they start, after the routine refuses (through
# refused_by(), routines.R) and on their result.

# --- memory ---------------------------------------------------------------

# The memory of a dense build over N vertices: its distances (4 N (N - 1)
# bytes: N (N - 1) / 2 doubles) and the routine's working memory (an N by N
# matrix of the distances' four-byte codes, 4 N^2 bytes; of the distances
# themselves, 8 N^2 bytes, where they tie too often for the codes:
# `doubles`), each written in full, so that all of it is in use at once:
# about 8 N^2 bytes, or 12 N^2.  `dist` FALSE for the working memory alone,
# the distances being there already.
build_bytes <- function(N, dist = TRUE, doubles = FALSE) {
  N <- as.double(N)
  (if (doubles) 8 else 4) * N^2 + if (dist) 4 * N * (N - 1) else 0
}

# Refuses, before the build, a dense build that needs more memory than the
# process can have (memory_ceiling()).  The routine builds over doubles
# instead of codes where its look at the distances says they tie too often
# (codes_suit()); that look is made here too, so that tied data are counted
# at the 12 n^2 bytes they take.  Builds under 64 MiB are not looked at.
check_memory <- function(plan) {
  if (!identical(plan$grow, grow_dense)) return(invisible())
  N <- plan$N
  copy <- !is.null(plan$d) &&
    (!is.null(plan$perm) || (plan$layers && plan$k > 1L) || is.integer(plan$d))
  dist <- is.null(plan$d) || copy
  if (build_bytes(N, dist, doubles = TRUE) < 2^26) return(invisible())
  doubles <- !codes_suit(N, function(p) column_distances(plan, p))
  need <- build_bytes(N, dist, doubles)
  v <- if (is.null(plan$distinct)) "n" else "K"
  parts <- if (!is.null(plan$distinct)) {
    c(8, "their distances and the build's working memory")
  } else if (is.null(plan$d)) {
    c(8, "the distances and the build's working memory")
  } else if (copy) {
    c(8, "besides d: a copy of d and the build's working memory")
  } else {
    c(4, "besides d: the build's working memory")
  }
  least <- as.double(parts[1L])
  formula <- if (doubles) {
    sprintf("%.0f %s^2 bytes%s%s, of doubles where the distances tie as these do", least + 4, v,
            if (startsWith(parts[2L], "besides")) " " else ": ", parts[2L])
  } else {
    sprintf("%.0f %s^2 bytes%s%s; %.0f %s^2 where many distances tie", least, v,
            if (startsWith(parts[2L], "besides")) " " else ": ", parts[2L], least + 4, v)
  }
  what <- if (!is.null(plan$distinct)) {
    sprintf("`x` has K = %d distinct rows among its n = %d observations: a graph over them",
            N, plan$n)
  } else if (is.null(plan$d)) {
    sprintf("`x` has n = %d observations: the dense build (build = \"dense\")", N)
  } else {
    sprintf("`d` holds the distances of n = %d observations: a graph over them", N)
  }
  mend <- if (!is.null(plan$distinct)) {
    paste0("round the values or keep fewer columns, so that fewer rows are distinct, or ",
           "build = \"neighbours\" builds it from each row's nearest neighbours")
  } else if (is.null(plan$d)) {
    paste0("build = \"neighbours\" builds the graph from each observation's nearest ",
           "neighbours in memory of the order of n knn (the same graph where the distances ",
           "are distinct)")
  } else if (identical(plan$method, "euclidean")) {
    paste0("build on a sample of the observations, or kmst(x, k, build = \"neighbours\") ",
           "on the observations x of these Euclidean distances")
  } else "build on a sample of the observations"
  refuse_memory(need, what, formula, mend, plan$call)
}

# Refuses, before the routine runs, what mst_adjacency() cannot have: the
# routine's working matrix (4 n^2 bytes of codes, 8 n^2 of doubles where the
# weights tie too often) and its result (8 n^2), besides `w` itself and its
# double copy when it holds integers (`copy`).
check_matrix_memory <- function(w, n, copy, call) {
  N <- as.double(n)
  top <- 16 * N^2 + if (copy) 8 * N^2 else 0
  if (top < 2^26) return(invisible())
  doubles <- !codes_suit(n, function(p) as.double(w[-(p + 1), p + 1]))
  need <- top - if (doubles) 0 else 4 * N^2
  refuse_memory(need, sprintf("`w` is a %d x %d matrix of weights: the build of its layers", n, n),
                sprintf("%.0f n^2 bytes: the build's working memory of %s and its result%s",
                        need / N^2, if (doubles) "doubles" else "codes",
                        if (copy) ", and a copy of w in doubles" else ""),
                "build on fewer vertices", call)
}

refuse_memory <- function(bytes, what, formula, mend, call) {
  ceiling <- memory_ceiling()
  if (is.null(ceiling) || bytes <= ceiling$bytes) return(invisible())
  refuse(sprintf("%s needs at least %s (%s), more than %s; %s", what, format_bytes(bytes),
                 formula, ceiling$what, mend), call, class = "zTal_memory",
         bytes = bytes, available = ceiling$bytes)
}

# For refused_by(): R could not allocate what a routine of the plan's build
# asked for (the doubles' working matrix that a build over codes hands over
# to, above all), said as a refusal of the build's memory.  Other errors are
# left alone (NULL).
memory_failure <- function(e, plan) {
  if (!is_allocation_error(e)) return(NULL)
  ceiling <- memory_ceiling()
  refuse(sprintf(paste0(
    "the build of k = %d layers over %s %s could not have the memory it asked for (%s); ",
    "it needs about %s (the distances and the build's working memory of doubles, which ",
    "distances that tie take)%s; %s"),
    plan$k, big_number(plan$N), plan$naming$what, conditionMessage(e),
    format_bytes(build_bytes(plan$N, is.null(plan$d), doubles = TRUE)),
    if (!is.null(ceiling)) sprintf(", and this process can have about %s", format_bytes(ceiling$bytes)) else "",
    if (is.null(plan$d)) {
      "build = \"neighbours\" builds it from each row's nearest neighbours in far less"
    } else "build on a sample of the observations"),
    plan$call, class = "zTal_memory", bytes = build_bytes(plan$N, is.null(plan$d), TRUE),
    available = if (!is.null(ceiling)) ceiling$bytes else NA_real_)
}

# For refused_by() in mst_adjacency(): R could not allocate what the
# routine asked for, said as a refusal of its memory.
matrix_memory_failure <- function(e, n, call) {
  if (!is_allocation_error(e)) return(NULL)
  need <- 16 * as.double(n)^2
  refuse(sprintf(paste0(
    "`w` is a %d x %d matrix of weights, and its layers could not have the memory they ",
    "asked for (%s); they need about %s (16 n^2 bytes: the build's working memory of ",
    "doubles and its result); build on fewer vertices"),
    n, n, conditionMessage(e), format_bytes(need)), call, class = "zTal_memory",
    bytes = need, available = NA_real_)
}

# Whether `e` is R's refusal to allocate memory, in whatever language R
# speaks: the beginnings of its texts, before their sizes.
is_allocation_error <- function(e) {
  texts <- c("cannot allocate vector of size %0.1f Gb", "cannot allocate memory block of size %0.1f Gb",
             "vector memory exhausted (limit reached?)", "vector memory limit of %0.1f %s reached, see mem.maxVSize()")
  prefixes <- sub("%.*$", "", c(texts, vapply(texts, gettext, "", domain = "R", USE.NAMES = FALSE)))
  message <- conditionMessage(e)
  any(vapply(unique(prefixes[nzchar(prefixes)]), startsWith, NA, x = message))
}

# The distances of column p (from 0) of the plan's dist vector: those of
# vertex p + 1 to the vertices after it, in the build's vertex order.  Of
# rows, by the routine's rule in R's own arithmetic, one coordinate at a
# time (each difference, square and sum rounded on its own, as the routine
# rounds them), which costs a few vectors of N instead of a call on all
# the rows.
column_distances <- function(plan, p) {
  N <- plan$N
  if (p + 1L >= N) return(numeric(0))
  later <- (p + 2L):N
  at <- function(i) if (is.null(plan$perm)) i else plan$perm[i]
  if (!is.null(plan$d)) {
    a <- at(p + 1L)
    b <- at(later)
    return(as.double(plan$d[dist_index(pmin(a, b), pmax(a, b), N)]))
  }
  x <- plan$rows$x
  i <- at(p + 1L)
  j <- at(later)
  s <- numeric(length(j))
  for (col in seq_len(ncol(x))) {
    t <- x[j, col] - x[i, col]
    s <- s + t * t
  }
  sqrt(s)
}

# Whether the routine builds over codes (TRUE) or over doubles: the look it
# makes before the build, made the same way.  It takes the 64 least codes of
# the weights of a column of its input (`column(p)`, p from 0) at 4
# vertices, and the doubles when a quarter or more of those are odd codes
# (weights the codes' grid does not hold) equal to a neighbour.
codes_suit <- function(n, column) {
  looked <- 0
  tied <- 0
  last <- -1
  for (q in 0:3) {
    p <- (n * q) %/% 4
    if (q > 0 && p == last) next
    last <- p
    code <- weight_codes(column(p))
    if (!length(code$value)) next
    near <- order(code$value, method = "radix")[seq_len(min(64L, length(code$value)))]
    v <- code$value[near]
    odd <- code$odd[near]
    m <- length(v)
    same <- c(FALSE, v[-1L] == v[-m]) | c(v[-1L] == v[-m], FALSE)
    tied <- tied + sum(same & odd & v != Inf)
    looked <- looked + m
  }
  tied * 4 <= looked
}

# The four-byte codes of the weights `w` (see src/mst/codes.h) as numbers
# that order and compare as the codes do (`value`; non-finite weights
# +Inf), and whether each is odd (a weight the grid of floats with 22
# fraction bits does not hold).  From the bits of the doubles alone.
weight_codes <- function(w) {
  w <- as.double(w)
  if (!length(w)) return(list(value = numeric(0), odd = logical(0)))
  words <- readBin(writeBin(w, raw(), endian = "little"), "integer", n = 2L * length(w),
                   endian = "little")
  # A word of 0x80000000 reads as NA.
  u <- function(v) ifelse(is.na(v), 2^31, ifelse(v < 0, v + 2^32, as.double(v)))
  lw <- u(words[c(TRUE, FALSE)])
  hw <- u(words[c(FALSE, TRUE)])
  sign <- hw >= 2^31
  mag <- hw - sign * 2^31
  t <- (mag * 8 + lw %/% 2^29 - 896 * 2^23) %% 2^32
  odd <- lw %% 2^30 != 0
  c <- t - t %% 2 + odd
  c[mag < 897 * 2^20 | c == 0x00800000] <- 0x00800001
  c[mag == 0 & lw == 0] <- 0
  c[mag >= 1151 * 2^20] <- 0x7f7fffff
  value <- ifelse(sign, -c, c)
  odd <- c %% 2 == 1
  # The look takes what is not finite for +Inf, an even code.
  value[!is.finite(w)] <- Inf
  odd[!is.finite(w)] <- FALSE
  list(value = value, odd = odd)
}

# The most memory that the process can have, in bytes, and what sets it (a
# text), or NULL when nothing known sets it: an estimate, read at the
# moment of the call.  The limits: R's own limit on its vector memory
# (mem.maxVSize(), set by the user; R refuses to go past it), less the
# vector memory in use after a collection; and on Linux the process's
# limit on its address space (ulimit -v) less what it maps already, the
# limit of its control group (a container's) less what the group uses, and
# the memory the machine has available (MemAvailable) with its free swap.
# Elsewhere the machine's memory is not known to R, and nothing is refused.
memory_ceiling <- function() {
  limits <- list()
  add <- function(bytes, what) {
    if (length(bytes) == 1L && !is.na(bytes) && is.finite(bytes)) {
      limits[[length(limits) + 1L]] <<- list(bytes = max(0, bytes), what = what)
    }
  }
  max_vsize <- get0("mem.maxVSize", baseenv(), mode = "function")
  if (!is.null(max_vsize) && is.finite(v <- max_vsize())) {
    used <- gc(verbose = FALSE)[2L, 2L] * 2^20
    add(v * 2^20 - used, sprintf(paste0(
      "the %s left below R's limit on vector memory (mem.maxVSize() = %.0f, in units of ",
      "2^20 bytes: %s; %s in use)"), format_bytes(v * 2^20 - used), v,
      format_bytes(v * 2^20), format_bytes(used)))
  }
  read <- function(path, n = -1L) {
    if (!file.exists(path)) return(NULL)
    tryCatch(readLines(path, n = n, warn = FALSE), error = function(e) NULL)
  }
  field <- function(lines, name) {
    line <- grep(sprintf("^%s:", name), lines, value = TRUE)
    if (length(line) != 1L) return(NA_real_)
    as.double(sub("^[^:]*:[[:space:]]*([0-9]+) kB.*$", "\\1", line)) * 1024
  }
  limits_file <- read("/proc/self/limits")
  as_line <- grep("^Max address space", limits_file, value = TRUE)
  if (length(as_line) == 1L) {
    soft <- strsplit(trimws(sub("^Max address space", "", as_line)), " +")[[1L]][1L]
    if (grepl("^[0-9]+$", soft)) {
      mapped <- field(read("/proc/self/status"), "VmSize")
      add(as.double(soft) - mapped, sprintf(paste0(
        "the %s left below this process's limit on its address space (ulimit -v: %s, ",
        "%s mapped)"), format_bytes(as.double(soft) - mapped), format_bytes(as.double(soft)),
        format_bytes(mapped)))
    }
  }
  group <- cgroup_memory(read)
  if (!is.null(group)) {
    add(group$limit - group$used, sprintf(
      "the %s left below the memory limit of this process's control group (%s, %s in use)",
      format_bytes(group$limit - group$used), format_bytes(group$limit),
      format_bytes(group$used)))
  }
  info <- read("/proc/meminfo", 40L)
  available <- field(info, "MemAvailable") + field(info, "SwapFree")
  add(available, sprintf("the %s of memory and swap available on this machine",
                         format_bytes(available)))
  if (!length(limits)) return(NULL)
  limits[[which.min(vapply(limits, `[[`, 0, "bytes"))]]
}

# The memory limit of the process's control group and what the group uses,
# in bytes (cgroup v2, or v1's memory controller), or NULL without a limit.
cgroup_memory <- function(read) {
  groups <- read("/proc/self/cgroup")
  if (is.null(groups)) return(NULL)
  number <- function(lines) {
    if (length(lines) != 1L || !grepl("^[0-9]+$", lines)) NA_real_ else as.double(lines)
  }
  v2 <- sub("^0::", "", grep("^0::", groups, value = TRUE))
  if (length(v2) == 1L) {
    dir <- file.path("/sys/fs/cgroup", sub("^/", "", v2))
    limit <- number(read(file.path(dir, "memory.max")))
    used <- number(read(file.path(dir, "memory.current")))
    if (!is.na(limit) && !is.na(used)) return(list(limit = limit, used = used))
  }
  v1 <- sub("^[0-9]+:[^:]*memory[^:]*:", "", grep("^[0-9]+:[^:]*memory[^:]*:", groups, value = TRUE))
  if (length(v1) == 1L) {
    dir <- file.path("/sys/fs/cgroup/memory", sub("^/", "", v1))
    limit <- number(read(file.path(dir, "memory.limit_in_bytes")))
    used <- number(read(file.path(dir, "memory.usage_in_bytes")))
    # v1 says "no limit" with a number near 2^63.
    if (!is.na(limit) && !is.na(used) && limit < 2^60) return(list(limit = limit, used = used))
  }
  NULL
}

# Bytes for messages, in powers of 1000: "427.1 GB".
format_bytes <- function(b) {
  units <- c("bytes", "kB", "MB", "GB", "TB", "PB")
  i <- max(1L, min(length(units), floor(log(max(b, 1), 1000)) + 1L))
  if (i == 1L) sprintf("%.0f bytes", b) else sprintf("%.1f %s", b / 1000^(i - 1L), units[i])
}

# --- distances -------------------------------------------------------------

# For the dense build over the plan's rows: finite rows whose distances
# overflow to Inf (the sum of squared differences passes the largest
# double), in the dist vector `v` the build made, named by their pairs.
overflowed_distances <- function(v, plan) {
  bad <- which(!is.finite(v))
  if (!length(bad)) return(NULL)
  shown <- dist_pair_numbers(bad[seq_len(min(3L, length(bad)))], plan$N, plan$perm)
  refuse_overflow(length(bad), length(v), shown$a, shown$b, plan)
}

# The overflow search's distances, from the package's distance routine on
# the rows of one or two blocks, so that each is the double that
# dist_exact(x) holds for its pair (the routine applies the same per-pair
# rule to every pair, whatever the other rows of its input; the difference
# of two rows is taken the other way round when their order in the block
# differs, which the square makes exact).

# The rows `ord` cut into blocks of at most `size` rows.
row_blocks <- function(ord, size) {
  unname(split(ord, ceiling(seq_along(ord) / size)))
}

# The distances between the rows I and J of x (two disjoint sets of row
# numbers) as a length(J)-by-length(I) matrix: column c holds the distances
# from row I[c] to the rows J.  The routine's vector of the a + b rows
# holds, for each row c of I, the pairs (c, a + 1), ..., (c, a + b) as the
# last b values of column c of its triangle, which one gather collects.
block_distances <- function(x, I, J) {
  a <- length(I)
  b <- length(J)
  v <- .Call(ztal_dist_exact, x[c(I, J), , drop = FALSE], a + b, ncol(x))
  cc <- seq_len(a)
  from <- (cc - 1L) * (a + b) - ((cc - 1L) * cc) %/% 2L + (a - cc) + 1L
  matrix(v[sequence(rep.int(b, a), from)], b, a)
}

# The distances among the rows I of x as a full symmetric matrix with Inf on
# the diagonal (a pair is never a row with itself).
block_self <- function(x, I) {
  a <- length(I)
  D <- matrix(Inf, a, a)
  if (a < 2L) return(D)
  D[lower.tri(D)] <- .Call(ztal_dist_exact, x[I, , drop = FALSE], a, ncol(x))
  pmin(D, t(D))
}

# For the nearest build, before it starts: the finite rows `x` (in the
# build's vertex order) whose distances overflow to Inf, found without
# making them all.  The sum over the columns of the squared ranges, in the
# routine's order of operations, bounds every distance's sum (each rounded
# step is monotone), so when it is finite no distance overflows; otherwise
# blocks of rows are searched for the pairs that do.
find_overflow <- function(x, plan, block = 256L) {
  s <- 0
  for (j in seq_len(ncol(x))) {
    rg <- range(x[, j])
    s <- s + (rg[2L] - rg[1L]) * (rg[2L] - rg[1L])
  }
  if (s < Inf) return(invisible())
  N <- nrow(x)
  blocks <- row_blocks(seq_len(N), block)
  count <- 0
  a <- b <- integer(0)
  for (i in seq_along(blocks)) {
    for (j in i:length(blocks)) {
      I <- blocks[[i]]
      J <- blocks[[j]]
      if (i == j) {
        D <- block_self(x, I)
        D[upper.tri(D, diag = TRUE)] <- 0
        J <- I
      } else {
        D <- block_distances(x, I, J)
      }
      h <- which(D == Inf)
      count <- count + length(h)
      if (length(a) < 3L && length(h)) {
        h <- h[seq_len(min(3L - length(a), length(h)))]
        a <- c(a, I[(h - 1L) %/% nrow(D) + 1L])
        b <- c(b, J[(h - 1L) %% nrow(D) + 1L])
      }
    }
  }
  if (!count) return(invisible())
  if (!is.null(plan$perm)) {
    a <- plan$perm[a]
    b <- plan$perm[b]
  }
  refuse_overflow(count, N * (N - 1) / 2, pmin(a, b), pmax(a, b), plan)
}

# The refusal of distances that overflow: `count` of the `total` distances,
# the first few between vertices a[i] and b[i] (numbered as the graph).
refuse_overflow <- function(count, total, a, b, plan) {
  refuse(sprintf(paste0(
    "`x` is finite, but %.0f of %s overflow to Inf (between %s%s): ",
    "its values are too large; divide it by a constant first, e.g. ",
    "x / max(abs(x)), which scales every distance alike"),
    count, sprintf(plan$naming$distances, total), plan$naming$pairs(a, b),
    if (count > 3) "; ..." else ""), plan$call, class = "zTal_overflow")
}

# Refuses edges of length 0 in `grown` (edges and weight, numbered as the
# build holds the vertices, plan$perm) between vertices that differ, whose
# squared differences underflowed, where the plan looks for them
# (plan$underflow: the rows to compare, or NULL rows for vertices that all
# differ).  Two different vertices at distance 0 are joined by such an edge
# whenever any are: the vertices at distance 0 from one another are joined
# among themselves by edges of length 0 in every minimum spanning tree, and
# were those all between equal rows, the rows would all be equal.
underflowed_distances <- function(grown, plan) {
  if (is.null(plan$underflow)) return(invisible(NULL))
  zero <- which(grown$weight == 0)
  if (!length(zero)) return(invisible(NULL))
  a <- grown$edges[zero, 1]
  b <- grown$edges[zero, 2]
  if (!is.null(plan$perm)) {
    a0 <- plan$perm[a]
    b <- plan$perm[b]
    a <- pmin(a0, b)
    b <- pmax(a0, b)
  }
  x <- plan$underflow$rows
  differ <- if (is.null(x)) seq_along(zero) else {
    which(rowSums(x[a, , drop = FALSE] != x[b, , drop = FALSE]) > 0)
  }
  if (!length(differ)) return(invisible(NULL))
  shown <- differ[seq_len(min(3L, length(differ)))]
  refuse(sprintf(paste0(
    "`x` holds %s that differ but whose distance underflows to 0 (between %s%s): ",
    "its values are too small, and the squares of their differences round to 0; ",
    "multiply it by a constant first, e.g. x / max(abs(x)), which scales every ",
    "distance alike"),
    plan$naming$what, plan$naming$pairs(a[shown], b[shown]),
    if (length(differ) > 3L) "; ..." else ""),
    plan$call, class = "zTal_overflow")
}

# --- layers ------------------------------------------------------------------

# The layer failure of the plan's build, whose largest k that builds is
# `largest`, from the user's call: the routine's message, then k, N and the
# largest k, and where a graph of one's own can go instead.  The condition
# holds k, n and largest_k, for code that chooses k.  Where different
# vertices may be at distance 0, `first()` gives the build's first layer
# (which always builds; numbered as the build holds the vertices), and
# edges of length 0 between vertices that differ are refused first: a k
# that such a build names would not build either.
layer_failure <- function(plan, largest, first = NULL) {
  if (!is.null(plan$underflow) && !is.null(first)) {
    underflowed_distances(first(), plan)
  }
  refuse(paste0(
    routine_messages$mst_layers, "\n",
    sprintf("k = %d was asked for with n = %d %s; the largest k that builds is %d.",
            plan$k, plan$N, plan$naming$what, largest), "\n",
    "A graph of your own, as a two-column matrix e of vertex numbers (one edge per row), ",
    "goes to neighbours(e, n), graph_x5(e, n) and as_igraph(e, n)."),
    plan$call, class = "zTal_layer_failure", k = plan$k, n = plan$N, largest_k = largest)
}

# For mst_edges(): the values of `d` that are not finite, named by their
# pairs.
nonfinite_distances <- function(d, n, call) {
  bad <- which(!is.finite(d))
  if (!length(bad)) return(NULL)
  shown <- paste(dist_pairs(bad[seq_len(min(3L, length(bad)))], n), collapse = "; ")
  # Only +Inf can come from finite data, whose distances overflowed.
  inf <- all(d[bad] %in% Inf)
  refuse(sprintf(paste0(
    "`d` must hold finite distances, but %.0f of its %.0f values %s %s ",
    "(between observations %s%s); %s"),
    length(bad), length(d), if (length(bad) == 1L) "is" else "are",
    if (inf) "Inf" else "NA, NaN or Inf", shown, if (length(bad) > 3L) "; ..." else "",
    if (inf) {
      paste0("if d was computed from finite data, their distances overflowed: divide the data ",
             "by a constant (e.g. x / max(abs(x)), which scales every distance alike) and ",
             "compute d again; otherwise compute d from finite data or drop those observations")
    } else "compute d from finite data or drop those observations"),
    call, class = "zTal_bad_data")
}

# For mst_adjacency(): the entries of `w` that are not finite.
nonfinite_weights <- function(w, call) {
  bad <- which(!is.finite(w), arr.ind = TRUE)
  if (!nrow(bad)) return(NULL)
  bad <- bad[order(bad[, 1], bad[, 2]), , drop = FALSE]
  shown <- sprintf("[%d, %d]", bad[, 1], bad[, 2])
  mend <- if (all(bad[, 1] == bad[, 2])) {
    "set diag(w) <- 0: the diagonal is not used, but it must be finite"
  } else {
    "replace them by finite weights"
  }
  refuse(sprintf("`w` must hold finite weights, but %d %s NA, NaN or Inf (%s); %s",
                 nrow(bad), if (nrow(bad) == 1L) "entry is" else "entries are",
                 first_few(shown, 3L), mend),
         call, class = "zTal_bad_data")
}

# --- edges -----------------------------------------------------------------

# The first rows of an edge matrix whose endpoints are no vertex numbers from
# 1 to n, or (loops = FALSE) that join a vertex to itself, raised.
bad_endpoints <- function(edges, n, call, loops = TRUE) {
  a <- edges[, 1]
  b <- edges[, 2]
  ok <- function(v) !is.na(v) & v >= 1 & v <= n & v == trunc(v)
  bad <- which(!(ok(a) & ok(b)))
  rows <- function(bad, one, many) {
    sprintf("%s %s %s (row %d is (%s, %s))",
            if (length(bad) == 1L) "row" else "rows", first_few(bad),
            if (length(bad) == 1L) one else many,
            bad[1], format(a[bad[1]]), format(b[bad[1]]))
  }
  if (!length(bad) && !loops) {
    bad <- which(a == b)
    if (!length(bad)) return(NULL)
    refuse(sprintf(paste0(
      "`edges` must not join a vertex to itself in graph_x5(), but %s; ",
      "drop such rows first, e.g. edges[edges[, 1] != edges[, 2], ]"),
      rows(bad, "does", "do")), call, class = "zTal_bad_data")
  }
  if (!length(bad)) return(NULL)
  refuse(sprintf("`edges` must hold whole vertex numbers from 1 to n = %d, but %s",
                 n, rows(bad, "holds another value", "hold other values")),
         call, class = "zTal_bad_data")
}
