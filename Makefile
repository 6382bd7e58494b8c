# SPDX-License-Identifier: MIT
# Everything goes through CMake; these targets are the short names.
# make and make run need only CMake and a C++17 compiler. make check needs
# GoogleTest too, and libvterm, GNU screen and tmux for its terminal tests
# (without them it runs the rest, and the configure names what it left
# out). make test, make bench, make fuzz and make screenshot configure the
# rest (BUILD_TESTING) and first install, on Debian or Ubuntu, the packages
# it needs (make test-deps does only that). Each group of tests is built
# where what it needs is found; PELCFG_REQUIRE_ALL_TESTS=ON (as CI sets it)
# makes a group left out an error.
BUILD ?= build
# The unit tests once more, under AddressSanitizer and UBSan, at -O1 as
# AddressSanitizer's guide advises: half the compile time of -O2 -g, and
# -g1 keeps the files and lines of the stack traces.
SANITIZED ?= $(BUILD)/sanitized
SANITIZED_OPTIONS = -DPELCFG_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
# cmake --build runs make itself: keep its output to the build's own lines.
MAKEFLAGS += --no-print-directory

PELCFG_REQUIRE_ALL_TESTS ?= OFF
TEST_OPTIONS = -DBUILD_TESTING=ON -DPELCFG_REQUIRE_ALL_TESTS=$(PELCFG_REQUIRE_ALL_TESTS)

.PHONY: all build-tools configure test-deps testing run check test fuzz bench clean
all: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# One line on what to install, before CMake or the compiler fails less clearly.
build-tools:
	@what=; debian=; brew=; \
	command -v $(CMAKE) >/dev/null 2>&1 || { what="CMake"; debian=" cmake"; brew=" cmake"; }; \
	{ [ -n "$$CXX" ] && command -v "$$CXX"; } >/dev/null 2>&1 || command -v c++ >/dev/null 2>&1 || \
	  command -v g++ >/dev/null 2>&1 || command -v clang++ >/dev/null 2>&1 || \
	  { what="$${what:+$$what and }a C++17 compiler"; debian="$$debian g++"; brew="$$brew gcc"; }; \
	[ -z "$$what" ] || { echo "pelcfg needs $$what: install it (Debian: sudo apt-get install$$debian; Homebrew: brew install$$brew)"; exit 1; }

configure: build-tools
	@test -f $(BUILD)/Makefile || $(CMAKE) -S . -B $(BUILD)

# The packages of every group of tests, on Debian or Ubuntu.
test-deps:
	@bash tools/test_packages.sh

# The tests and the tools beside them, and what they need. Where the
# packages cannot be installed, the groups without them are left out (and
# named), unless every group is required. Where the configure fails, the
# tree goes back to the program alone, so that make run still works.
testing:
	@bash tools/test_packages.sh || [ "$(PELCFG_REQUIRE_ALL_TESTS)" != ON ]
	@$(MAKE) --no-print-directory build-tools
	@echo "$(CMAKE) -S . -B $(BUILD) $(TEST_OPTIONS)"
	@$(CMAKE) -S . -B $(BUILD) $(TEST_OPTIONS) || \
	  { $(CMAKE) -S . -B $(BUILD) -DBUILD_TESTING=OFF >/dev/null 2>&1; exit 1; }

run: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target pelcfg
	$(abspath $(BUILD))/pelcfg

# The loop of seconds, in a tree of its own that builds nothing else: the
# terminal build, the unit tests (the core, the in-memory scenarios, the
# saves' decisions, the POSIX and terminal pieces through libvterm) and
# pelcfg end to end in a pseudo-terminal; no DOS, Windows, other
# architectures, sanitizers, fuzzers or release set. It installs nothing.
CHECK ?= $(BUILD)/check
check: build-tools
	@test -f $(CHECK)/CMakeCache.txt || $(CMAKE) -S . -B $(CHECK) -DBUILD_TESTING=ON
	$(CMAKE) --build $(CHECK) -j $(JOBS) --target check_tests
	cd $(CHECK) && ctest --output-on-failure -j $(JOBS) -L '^(unit|e2e)$$'

test: testing
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	$(CMAKE) -S . -B $(SANITIZED) $(TEST_OPTIONS) $(SANITIZED_OPTIONS)
	$(CMAKE) --build $(SANITIZED) -j $(JOBS) --target unit_tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZED) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit

# make fuzz FUZZ_SECONDS=600: every fuzz target for that long, on its seeds.
FUZZ_SECONDS ?= 60
fuzz: testing
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	@[ -d $(BUILD)/fuzz ] || { echo "make fuzz needs clang with libFuzzer (Debian: clang libclang-rt-dev); make test-deps installs it"; exit 1; }
	@for target in $(BUILD)/fuzz/*; do \
	  echo "== $$(basename $$target) for $(FUZZ_SECONDS) s"; \
	  bash tests/fuzz/run_fuzz.sh $$target tests/fuzz/seeds/$$(basename $$target) $(FUZZ_SECONDS) || exit 1; \
	done

# make bench: bytes per key against ncurses and a naive redraw, CPU per key,
# start-up in a pty and the size of PELCFG.COM, as tables, which go into
# docs/measurements.md too.
bench: testing
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target pelcfg_bench
	$(abspath $(BUILD))/bench/pelcfg_bench >$(BUILD)/bench.md
	@cat $(BUILD)/bench.md
	@bash bench/measurements.sh $(BUILD)/bench.md docs/measurements.md

clean:
	rm -rf $(BUILD)

# Release: the release set in dist/ (README.md, "Getting it"), the terminal
# build installed (stripped) under PREFIX (and DESTDIR, for packagers), and
# the README's pictures in docs/.
.PHONY: dist install uninstall screenshot
PREFIX ?= /usr/local
DESTDIR ?=

dist: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target dist

install: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target pelcfg
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall: configure
	DESTDIR="$(DESTDIR)" $(CMAKE) -D PREFIX="$(PREFIX)" -P $(BUILD)/pelcfg_uninstall.cmake

screenshot: testing
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target screenshot
