# Wraps the CMake build.  Every target configures the build folder itself,
# so each works on a fresh clone.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build test demo clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/korva samples/sample.wad /D5
	$(BUILD)/korva samples/sample.wad /Mmap02 /F3001
	$(BUILD)/talmorix samples/sample.wad

clean:
	rm -rf $(BUILD)
