# Everything goes through CMake; these targets are the short names.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure run test fuzz bench clean
all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD)

run: all
	./$(BUILD)/pelcfg

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# make fuzz FUZZ_SECONDS=600: every fuzz target for that long, on its seeds.
FUZZ_SECONDS ?= 60
fuzz: all
	@for target in $(BUILD)/fuzz/*; do \
	  echo "== $$(basename $$target) for $(FUZZ_SECONDS) s"; \
	  bash tests/fuzz/run_fuzz.sh $$target tests/fuzz/seeds/$$(basename $$target) $(FUZZ_SECONDS) || exit 1; \
	done

# make bench: bytes per key against ncurses and a naive redraw, CPU per key,
# start-up in a pty and the size of PELCFG.COM, as one table.
bench: all
	./$(BUILD)/bench/pelcfg_bench

clean:
	rm -rf $(BUILD)

# Release: the DOS zip in dist/, the terminal build installed under PREFIX
# (and DESTDIR, for packagers), and the README's pictures in docs/.
.PHONY: dist install uninstall screenshot
PREFIX ?= /usr/local
DESTDIR ?=

dist: all
	cmake --build $(BUILD) --target dist

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall: configure
	DESTDIR="$(DESTDIR)" cmake -D PREFIX="$(PREFIX)" -P $(BUILD)/pelcfg_uninstall.cmake

screenshot: all
	cmake --build $(BUILD) --target screenshot
