# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.

PRESET ?= dev
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: run test build configure deps bench clean screenshot

run: build
	cd assets && ../$(BUILD)/src/torpedo

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 900

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake --preset $(PRESET)

deps:
	@scripts/install-deps

screenshot: build
	scripts/take-screenshot $(BUILD)/src/torpedo docs/screenshot.png

clean:
	rm -rf build
