test_that("the routines are reachable only through their registered symbols", {
  r <- routine("ztal_dist_exact")
  expect_s3_class(r, "NativeSymbolInfo")
  expect_equal(r$numParameters, 3L)
  expect_equal(.Call(r, c(0, 3, 0, 4), 2L, 2L), 5)

  expect_error(.Call("ztal_dist_exact", c(0, 3, 0, 4), 2L, 2L, PACKAGE = "zTal"),
               "not available")
  expect_error(.Call("R_init_zTal", PACKAGE = "zTal"), "not available")
})

test_that("the routine table has the fixed argument counts", {
  counts <- c(ztal_mst_exact = 3L, ztal_graph_x5 = 2L, ztal_dist_exact = 3L,
              ztal_adjacency = 2L, ztal_dist_reference = 5L,
              ztal_mst_matrix = 3L)
  for (nm in names(counts)) {
    expect_equal(routine(nm)$numParameters, counts[[nm]], info = nm)
  }
  regs <- getDLLRegisteredRoutines("zTal")$.Call
  expect_setequal(names(regs), names(counts))
})

test_that("a call with the wrong number of arguments is refused before it runs", {
  r <- routine("ztal_dist_exact")
  expect_error(.Call(r, c(0, 3, 0, 4), 2L), "Incorrect number of arguments")
  expect_error(.Call(r, c(0, 3, 0, 4), 2L, 2L, 1L), "Incorrect number of arguments")
})

test_that("the shared library exports exactly the init routine and the six routines", {
  skip_on_os(c("mac", "windows", "solaris"))
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  so <- getLoadedDLLs()[["zTal"]][["path"]]
  out <- system2(nm, c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
  syms <- sort(vapply(strsplit(trimws(out), "[[:space:]]+"), function(f) f[length(f)], ""))
  expect_equal(syms, sort(c("R_init_zTal", "ztal_adjacency", "ztal_dist_exact",
                            "ztal_dist_reference", "ztal_graph_x5",
                            "ztal_mst_exact", "ztal_mst_matrix")))
})
