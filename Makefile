# zTal: the two commands of a fresh Debian machine are `make run` and
# `make test`; each installs what it needs first.
SHELL := /bin/sh
LIB := $(CURDIR)/.lib
DATA ?=
K ?= 2
RUN_DEPS := r-base-dev
# What the test stages need: the unit tests (testthat, igraph, Matrix, ade4,
# ggplot2, vegan, future, future.apply and progressr, and from CRAN the graph
# tests they feed: gTests, gSeg and the consumers' checks; MASS and Hmisc are what
# gTestsMulti and GraphRankTest's nbpMatching import, Rcpp, MASS and magrittr
# with ade4 what MATES imports), R CMD check --as-cran (a small TeX
# set for the PDF manual, pandoc for README.md, NEWS.md and the vignette,
# knitr and rmarkdown to build the vignette, qpdf for the size check of the
# built vignette).  What the reliability gates need is RELIABILITY_DEPS (tools/reliability/gates.mk), installed by
# reliability-deps.
TEST_DEPS := r-base-dev r-cran-testthat r-cran-igraph r-cran-matrix r-cran-knitr r-cran-ggplot2 \
  r-cran-rmarkdown r-cran-ade4 r-cran-vegan r-cran-mass r-cran-hmisc r-cran-future \
  r-cran-future.apply r-cran-progressr r-cran-rcpp r-cran-magrittr pandoc qpdf \
  texlive-latex-base texlive-latex-recommended texlive-fonts-recommended texinfo
# Suggested packages that Debian does not package: the graph-based tests
# that the unit tests, the examples and the vignette feed and compare with
# (pure R on ade4, Matrix and MASS; GraphRankTest brings nbpMatching, a
# little compiled code on Hmisc; ringSeg is pure R; MATES a little C++ on
# Rcpp; about a minute from CRAN).
TEST_CRAN := gTests gSeg GraphRankTest rgTest gTestsMulti kerTests ringSeg MATES
# The site (make site): pkgdown, knitr and rmarkdown for the article, and
# the libraries it copies (MathJax among them) from Debian; ggplot2 and
# vegan, whose figures the reference shows; for its checks png (figures
# against their direct rendering), a headless browser and Python.  The
# article's parts that need the graph tests of TEST_CRAN run where they are
# installed (make test installs them).
SITE_DEPS := r-base-dev r-cran-pkgdown r-cran-rmarkdown r-cran-knitr pandoc libjs-mathjax \
  r-cran-ggplot2 r-cran-vegan r-cran-png chromium python3
# The benchmarks' peers from Debian (MASS and Hmisc for the graph tests of
# TEST_CRAN, RANN for the nearest neighbours, RcppEigen for nabor), and what
# Rfast, parallelDist, quitefastmst and nabor (built from CRAN into
# .lib-bench by bench/install-peers.R) need to build.
BENCH_DEPS := r-base-dev r-cran-bench r-cran-igraph r-cran-ade4 r-cran-vegan r-cran-mass r-cran-hmisc \
  r-cran-proxy r-cran-genieclust r-cran-rann r-cran-magrittr r-cran-rcpp r-cran-rcppparallel \
  r-cran-rcpparmadillo r-cran-rcppgsl libgsl-dev r-cran-rcppeigen
# `make bench` prints the floor table and the peers (bench/bench-floor.R);
# `make bench TOPIC=dist` (or mst, graph) one of the detailed grids,
# `make bench TOPIC='*'` all of them.  BASE=<git ref> adds the routines as
# built from that commit to the floor table.
TOPIC ?= floor
BASE ?=

.PHONY: run test unit check install r-deps test-deps site-deps bench-deps bench site clean reliability \
  reliability-ci reliability-large

r-deps:
	@tools/install-debian.sh $(RUN_DEPS)

test-deps:
	@tools/install-debian.sh $(TEST_DEPS)
	@Rscript tools/install-cran.R $(TEST_CRAN)

site-deps:
	@tools/install-debian.sh $(SITE_DEPS)

bench-deps:
	@tools/install-debian.sh $(BENCH_DEPS)
	@Rscript bench/install-peers.R
	@Rscript tools/install-cran.R $(TEST_CRAN)

install: r-deps
	@mkdir -p $(LIB)
	@R CMD INSTALL --preclean --no-multiarch --library=$(LIB) . > $(LIB)/install.log 2>&1 || \
	  { cat $(LIB)/install.log; exit 1; }
	@echo "zTal installed into $(LIB)"

run: install
	@Rscript tools/run.R "$(DATA)" "$(K)"

# Unit tests, then R CMD check --as-cran on the built tarball, then the
# site and its browser check, then the reliability gates in their CI form.
test: test-deps site-deps reliability-deps install
	@tools/test-all.sh

unit: test-deps install
	@Rscript tools/test.R

check: test-deps
	@tools/check.sh

# The package's site, built into site/ with no network from the checkout
# (reference by task, the vignette as an article, NEWS); every figure
# checked against a direct rendering of its code, and every page opened in
# headless Chromium: links, local assets and contents lists must all be
# there, figures shown at the size they are drawn.
site: site-deps install
	@tools/site.sh

bench: bench-deps install
	@for f in bench/bench-$(TOPIC).R; do echo "== $$f"; \
	  ZTAL_BENCH_BASE="$(BASE)" Rscript "$$f" || exit 1; done

# The reliability gates (sanitizers, gctorture, valgrind, fuzzing, drift,
# symbols, interrupts; clang, arm64 and ppc64le under qemu, the portable
# kernels, the contraction guard, MinGW-w64, warnings, page advice); they
# build their own copies of the package.  reliability-ci is the lighter run
# that CI makes; one gate alone: make reliability-GATE (tools/reliability/
# gates.mk).  reliability-large runs the opt-in large tests (results past
# 2^31 elements; about 18 GB of memory and a few minutes).
reliability: reliability-deps
	@tools/reliability.sh

reliability-ci: reliability-deps
	@tools/reliability.sh --ci

reliability-large: test-deps install
	@ZTAL_LARGE_TESTS=true Rscript tools/test.R

clean:
	rm -rf $(LIB) src/*.o src/*/*.o src/*.so zTal_*.tar.gz zTal.Rcheck site

# The reliability gates, one target each (make reliability-GATE), and
# reliability-deps.
include tools/reliability/gates.mk
