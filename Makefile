# The two set-up commands of the README: `make play` and `make test`.
# Each installs what is missing, builds, then plays or tests.

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan
FUZZ_SECONDS ?= 10
# WERROR=ON (set by CI, .ci/run) makes every compiler warning of the test
# and clang trees an error; by default a warning stays a warning, so that a
# newer compiler still builds. `make release` never turns it on.
WERROR ?= OFF

.PHONY: all deps play test bench fuzz fuzz-build clang-build release tsan clean

all: release

deps:
	@scripts/install-deps

release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZA_TESTS=OFF -DZIZA_BENCH=ON -DZIZA_WERROR=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

play: release
	@scripts/play $(RELEASE_DIR)

test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIZA_SANITIZE=ON -DZIZA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

bench: release
	@scripts/bench $(RELEASE_DIR)

# Builds the libFuzzer targets with clang (only them: `make fuzz` also runs them).
fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZA_FUZZ=ON -DZIZA_TESTS=ON -DZIZA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

# The same clang tree also builds every test executable (built, not run:
# `make test` runs them, built with gcc and the sanitizers).
clang-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZA_FUZZ=ON -DZIZA_TESTS=ON -DZIZA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets test_binaries

fuzz: fuzz-build
	@scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# The game and ziza-run built with ThreadSanitizer, then run over every input
# file of demo/ (and the game itself for a few seconds): any report fails.
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIZA_TSAN=ON -DZIZA_TESTS=OFF >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS)
	@scripts/tsan $(TSAN_DIR)

clean:
	rm -rf build
