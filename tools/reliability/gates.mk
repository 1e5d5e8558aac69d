# The reliability gates as make targets, included by the Makefile.
#
#   make reliability-GATE      one gate (and what it needs), e.g.
#                              make reliability-symbols
#   RELIABILITY_WORK=DIR       the work directory (builds, logs, results);
#                              kept between runs, so that a gate rerun alone
#                              reuses the builds that are still up to date
#   RELIABILITY_MODE=ci        the lighter figures of the CI run (default full)
#
# Each gate is a script tools/reliability/gates/GATE.sh and writes
# RELIABILITY_WORK/results/GATE.txt, one line: "GATE: N passed, N failed; ...".
# Its prerequisites are files made by the steps (tools/reliability/steps):
# the builds of the package variants (built/NAME), the R_alloc guard, and the
# case file of the default build's drift run, which the stand-in builds
# replay; the builds outside R compare with the x86-64 stand-in's outcomes,
# which the standin gate writes.  tools/reliability.sh runs them all
# (make -k reliability-gates) and sums the results.

RELIABILITY_WORK ?= $(or $(TMPDIR),/tmp)/ztal-reliability
RELIABILITY_MODE ?= full
RW := $(RELIABILITY_WORK)
R_DIR := tools/reliability
# In the order of the summary.
R_GATES := canaries sanitizer-tests fuzz gctorture valgrind drift symbols clang \
  standin arm64 ppc64le portable contraction windows warnings pages interrupts
R_GATE_TARGETS := $(addprefix reliability-,$(R_GATES))
# What a build copies of the package, and the shared helper.
R_PKG_FILES := $(filter-out %.o %.so %.dll,$(wildcard DESCRIPTION NAMESPACE LICENSE \
  R/* src/* src/*/* man/* inst/* inst/*/* data/*))
R_LIB := $(R_DIR)/lib.sh $(R_DIR)/paths.sh
R_ENV := ZTAL_RELIABILITY_WORK='$(RW)' ZTAL_RELIABILITY_MODE='$(RELIABILITY_MODE)'

# What the gates need from Debian: R, its headers and testthat and igraph for
# the test suite, valgrind and binutils; for the platform gates clang, the
# aarch64 and ppc64le cross compilers, qemu-user and MinGW-w64 (its win32
# thread flavour only: the check needs no threads).  The ASan and UBSan
# runtimes come with the compiler's libgcc-N-dev, which r-base-dev pulls in.
RELIABILITY_DEPS := r-base-dev r-cran-testthat r-cran-igraph valgrind binutils \
  clang g++-aarch64-linux-gnu g++-powerpc64le-linux-gnu qemu-user \
  g++-mingw-w64-x86-64-win32

.PHONY: reliability-deps reliability-gates $(R_GATE_TARGETS)

reliability-deps:
	@tools/install-debian.sh $(RELIABILITY_DEPS)
	@cxx=$$(R CMD config CXX17 | awk '{print $$1}'); \
	  [ -e "$$($$cxx -print-file-name=libasan.so)" ] && [ -e "$$($$cxx -print-file-name=libubsan.so)" ] || \
	  tools/install-debian.sh "libgcc-$$($$cxx -dumpversion | cut -d. -f1)-dev" || true

reliability-gates: $(R_GATE_TARGETS)

# --- steps -------------------------------------------------------------------
$(RW)/built/%: $(R_PKG_FILES) $(R_LIB) $(R_DIR)/steps/build.sh | reliability-deps
	@$(R_ENV) $(R_DIR)/steps/build.sh $*

$(RW)/guard-asan.so $(RW)/guard-vg.so &: $(R_DIR)/ralloc_guard.c $(R_LIB) | reliability-deps
	@$(R_ENV) $(R_DIR)/steps/guards.sh

$(RW)/cases.bin: $(RW)/built/default $(R_DIR)/drift.R $(R_DIR)/steps/cases.sh
	@$(R_ENV) $(R_DIR)/steps/cases.sh

# --- gates -------------------------------------------------------------------
reliability-canaries: $(RW)/guard-asan.so $(RW)/guard-vg.so $(R_DIR)/canary.c
reliability-sanitizer-tests: $(RW)/built/asan $(RW)/guard-asan.so
reliability-fuzz: $(RW)/built/asan $(RW)/guard-asan.so
reliability-gctorture: $(RW)/built/asan $(RW)/guard-asan.so
reliability-valgrind: $(RW)/built/default $(RW)/guard-vg.so
reliability-drift: $(RW)/cases.bin $(addprefix $(RW)/built/,o3native o0 clang lanes4 lanes2 lanes1 codes doubles)
reliability-symbols: $(addprefix $(RW)/built/,default o3native o0 clang portable)
reliability-clang: $(RW)/built/clang
reliability-standin: $(RW)/cases.bin
reliability-arm64 reliability-ppc64le reliability-contraction: reliability-standin
reliability-portable: reliability-standin $(RW)/built/portable $(RW)/cases.bin
reliability-interrupts: $(RW)/built/default

$(R_GATE_TARGETS): reliability-%: reliability-deps
	@$(R_ENV) $(R_DIR)/gates/$*.sh
