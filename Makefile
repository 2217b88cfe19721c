# Wraps the CMake build.  Every target configures the build folder itself,
# so each works on a fresh clone.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitize fuzz bench demo install package clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVA_PACKAGE=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@test -f $(BUILD)/tests/CTestTestfile.cmake || \
		{ echo "make test needs GoogleTest: install the Debian package libgtest-dev"; exit 1; }
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/korva samples/sample.wad /D5
	$(BUILD)/korva samples/sample.wad /Mmap02 /F3001
	$(BUILD)/talmorix samples/sample.wad

clean:
	rm -rf $(BUILD)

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
	rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/make_seeds samples/sample.wad $(FUZZ_BUILD)/seeds
	set -e; for f in korva talmorix switches udmf; do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/findings/$$f; \
		log=$(FUZZ_BUILD)/fuzz_$$f.log; \
		if ! $(FUZZ_BUILD)/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
			-print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/$$f/ \
			$(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/seeds/$$f > $$log 2>&1; then \
			tail -n 60 $$log; echo "fuzz_$$f failed; its findings are in $(FUZZ_BUILD)/findings/$$f"; exit 1; \
		fi; \
		echo "fuzz_$$f: $$(grep -E '^Done' $$log)"; \
	done

# Times the programs on large synthetic WADs against cat, and runs the
# micro-benchmarks.  The WADs (about 1 GB) go to BENCH_SCRATCH.
BENCH_SCRATCH ?= $(BUILD)/bench-wads
bench: build
	bench/run.sh $(BUILD) $(BENCH_SCRATCH)
	if [ -x $(BUILD)/micro_bench ]; then $(BUILD)/micro_bench --benchmark_min_time=0.2; \
	else echo "micro-benchmarks skipped: Google Benchmark (libbenchmark-dev) not found"; fi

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
