# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.

PRESET ?= dev
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: run test build configure deps bench bench-quick bench-build clean screenshot package test-asan fuzz test-debian13 \
	test-debian-testing autopkgtest piuparts reprotest

run: build
	cd assets && ../$(BUILD)/src/torpedo

# CTEST_ARGS narrows the run: make test CTEST_ARGS="-R 'no_display|hit_test'".
# ctest shows no output of a skipped test: each skip's reason is printed
# after the run (what cannot run on this release, and why).
CTEST_ARGS ?=
test: build
	cd $(BUILD) && { ctest --output-on-failure -j$(JOBS) --timeout 900 $(CTEST_ARGS); rc=$$?; \
	  grep -h 'SKIPPED: ' Testing/Temporary/LastTest.log || true; exit $$rc; }

# The whole suite under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, in build/asan; the preset sets the options.
test-asan: deps
	@test -f build/asan/CMakeCache.txt || cmake --preset asan
	cmake --build --preset asan -j$(JOBS)
	ctest --preset asan -j$(JOBS)

# The Debian source and binary packages (debian/), built from a copy of the
# tree in $(BUILD)/package/; prints where the .deb went.
package: deps
	scripts/build-package $(BUILD)/package

# Debian's checks of that package on this release, each after `make package`
# (scripts/check-package): autopkgtest runs debian/tests against the package
# installed in a clean root of this release; piuparts installs, removes and
# purges it in another; reprotest builds it twice in different surroundings
# and compares the two bit for bit. autopkgtest and piuparts need root or
# sudo and the network (the release's mirror).
autopkgtest piuparts reprotest: package
	scripts/check-package $@ $(BUILD)/package

# The libFuzzer targets (clang, build/fuzz), FUZZ_SECONDS each, side by side.
FUZZ_SECONDS ?= 120
fuzz: deps
	@test -f build/fuzz/CMakeCache.txt || cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS) --target fuzz_bitmap fuzz_strtoint
	scripts/run-fuzz $(FUZZ_SECONDS)

# The benchmarks and measurements of bench/ in an optimised build
# (build/bench): prints every figure, each part's heading with the time so
# far; about fifteen minutes once built (docs/PERFORMANCE.md), in any
# locale; fails where a goal of CPU in play under Wayland is missed. Not
# part of test. bench-quick: start-up, CPU in play under Wayland and key to
# frame alone, in about three and a half minutes.
# GAME=<binary> measures another build of the game against the same floors.
GAME ?=
bench: bench-build
	bench/run-all.sh build/bench $(GAME)

bench-quick: bench-build
	bench/run-all.sh --quick build/bench $(GAME)

bench-build: deps
	@test -f build/bench/CMakeCache.txt || cmake --preset bench
	cmake --build --preset bench -j$(JOBS)

# `make test` again on a clean Debian 13 (trixie): in a root made with
# debootstrap (kept in /var/cache/torpedo between runs), from a copy of this
# checkout, as an ordinary user with sudo. Needs root or sudo.
# DEBIAN13_TARGETS names other make targets to run there instead.
DEBIAN13_TARGETS ?= test
test-debian13:
	scripts/test-on-debian trixie $(DEBIAN13_TARGETS)

# The same on Debian testing, where the next release is being made (Qt and
# the compositors a release ahead); DEBIAN_TESTING_TARGETS as above.
DEBIAN_TESTING_TARGETS ?= test
test-debian-testing:
	scripts/test-on-debian testing $(DEBIAN_TESTING_TARGETS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake --preset $(PRESET)

deps:
	@scripts/install-deps

# The window as README shows it, taken into the build tree; copy it over
# docs/screenshot.png to change the committed picture.
screenshot: build
	scripts/take-screenshot $(BUILD)/src/torpedo $(BUILD)/screenshot.png
	@echo "screenshot: $(BUILD)/screenshot.png"

clean:
	rm -rf build
