# Wraps the CMake build.  Every target configures the build folder itself,
# so each works on a fresh clone.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitize fuzz bench bench-batch demo install package clean windows test-windows format-check

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVA_PACKAGE=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@test -f $(BUILD)/tests/CTestTestfile.cmake || \
		{ echo "make test needs GoogleTest and nlohmann/json: install the Debian packages $$(cat $(BUILD)/tests-missing.txt 2>/dev/null)"; exit 1; }
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/korva samples/sample.wad /D5
	$(BUILD)/korva samples/sample.wad /Mmap02 /F3001
	$(BUILD)/talmorix samples/sample.wad
	$(BUILD)/make_atlas_wad $(BUILD)/atlas.wad
	$(BUILD)/korva $(BUILD)/atlas.wad /Ohtml /R$(BUILD)/sample-atlas.html
	@echo "The atlas of $(BUILD)/atlas.wad: $(BUILD)/sample-atlas.html"

clean:
	rm -rf $(BUILD)

# Every C++ file of the project as clang-format (.clang-format) writes it.
format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# libFuzzer harnesses (clang), each run for FUZZ_SECONDS from a seed corpus.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= $(BUILD)-fuzz
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DKORVA_FUZZ=ON -DKORVA_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Times the programs on large synthetic WADs against cat, and runs the
# micro-benchmarks.  The WADs (about 1 GB) go to BENCH_SCRATCH.
BENCH_SCRATCH ?= $(BUILD)/bench-wads
bench: build
	bench/run.sh $(BUILD) $(BENCH_SCRATCH)
	if [ -x $(BUILD)/micro_bench ]; then $(BUILD)/micro_bench --benchmark_min_time=0.2; \
	else echo "micro-benchmarks skipped: Google Benchmark (libbenchmark-dev) not found"; fi

# Times korva /B over 20,000 small generated files (about 120 MB, written
# to BENCH_BATCH_SCRATCH) against find and cat, one worker against one per
# core, with the peak memory of each.
BENCH_BATCH_SCRATCH ?= $(BUILD)/bench-batch
bench-batch: build
	bench/batch.sh $(BUILD) $(BENCH_BATCH_SCRATCH)

# Installs the programs and man pages under PREFIX, below DESTDIR if set.
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built in a folder of its own: build-package/korva_VERSION_ARCH.deb.
PACKAGE_BUILD ?= $(BUILD)-package
package:
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVA_PACKAGE=ON -DKORVA_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# 64-bit Windows: korva.exe and talmorix.exe cross-compiled with mingw-w64
# into build-windows/, and the zip build-windows/korva-VERSION-win64.zip.
WIN_BUILD ?= $(BUILD)-windows
windows:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DKORVA_PACKAGE=OFF $(CMAKE_FLAGS)
	cmake --build $(WIN_BUILD) -j $(JOBS)
	packaging/windows-zip.sh $(WIN_BUILD)

# The unit and in-process tests under wine, then the black-box tests of the
# host build run against the .exe files, then the unpacked zip against the
# Linux build on the Freedoom WADs.
test-windows: windows build
	test -d $(WIN_BUILD)/wineprefix || WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wineprefix WINEDEBUG=-all wineboot -i
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)
	KORVA_TEST_LAUNCHER=$(CURDIR)/$(WIN_BUILD)/wine-run.sh \
		KORVA_TEST_KORVA=$(CURDIR)/$(WIN_BUILD)/korva.exe KORVA_TEST_TALMORIX=$(CURDIR)/$(WIN_BUILD)/talmorix.exe \
		$(BUILD)/blackbox_tests
	tests/windows_zip_test.sh $(WIN_BUILD)/korva-$$(cat $(WIN_BUILD)/version.txt)-win64.zip $(BUILD) $(WIN_BUILD)/wine-run.sh
	@test ! -s $(WIN_BUILD)/wine-retries.log || { echo "wine's loader failed to start a program, and it was tried again:"; cat $(WIN_BUILD)/wine-retries.log; }
