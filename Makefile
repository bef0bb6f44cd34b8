# Drives CMake. `make run` shows the listing of the sample drafts; `make test`
# runs the whole suite plain, plain without the SSE2 paths, and under ASan
# and UBSan.
BUILD ?= build
NO_SIMD_BUILD ?= build-no-simd
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-plain test-no-simd test-sanitize install uninstall deb clean fuzz bench format

all: build

# The program alone: neither it nor `make run`, `make install` or `make deb`
# needs GoogleTest. What CMake and the compiler say is kept in a log and
# shown whole only when something fails; a first build ends in one line, an
# up-to-date one says nothing.
build:
	@log=$(BUILD)/build.log; mkdir -p $(BUILD); \
	{ test -f $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >$$log 2>&1 && \
	cmake --build $(BUILD) -j $(JOBS) --target kesta >>$$log 2>&1 || { cat $$log; exit 1; }; \
	if grep -q 'Linking CXX executable' $$log; then echo "built $(BUILD)/kesta"; fi

run: build
	@$(BUILD)/kesta samples/report-draft1.txt samples/report-draft2.txt

test: test-plain test-no-simd test-sanitize

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKESTA_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The portable paths, which the plain build on x86-64 never compiles.
test-no-simd:
	cmake -S . -B $(NO_SIMD_BUILD) -DKESTA_SIMD=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKESTA_TESTS=ON
	cmake --build $(NO_SIMD_BUILD) -j $(JOBS)
	ctest --test-dir $(NO_SIMD_BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKESTA_TESTS=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Times kesta against GNU diff on generated and licence documents.
bench:
	bench/bench.sh $(BENCH_ARGS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The same files as cmake/install.cmake installs; the install test checks that
# nothing is left behind.
uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/kesta" \
	      "$(DESTDIR)$(PREFIX)/share/man/man1/kesta.1" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/kesta.doc" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/README.md" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/LICENSE"
	rmdir "$(DESTDIR)$(PREFIX)/share/doc/kesta" 2>/dev/null || true

# build/kesta_VERSION_ARCH.deb, installing to /usr.
deb: build
	cd $(BUILD) && cpack -G DEB

# Formats the C++ sources as .ci/run checks them, with the same clang-format.
format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 -i

clean:
	rm -rf $(BUILD) $(NO_SIMD_BUILD) $(SANITIZE_BUILD)

# libFuzzer with ASan and UBSan, each target for FUZZ_SECONDS, starting from
# its kept corpus; new inputs collect in $(FUZZ_BUILD)/corpus-NAME. Optimised,
# with the program's assertions left on.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@if ! command -v clang++ >/dev/null 2>&1 || \
	    ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then \
	  echo "installing clang and libclang-rt-14-dev"; \
	  DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null >/dev/null && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
	    clang libclang-rt-14-dev </dev/null >/dev/null; \
	fi
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DSANITIZE=ON -DKESTA_FUZZ=ON -DKESTA_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target scanner_fuzzer comparison_fuzzer word_diff_fuzzer
	mkdir -p $(FUZZ_BUILD)/corpus-scanner $(FUZZ_BUILD)/corpus-comparison $(FUZZ_BUILD)/corpus-word_diff
	./$(FUZZ_BUILD)/scanner_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
	  -dict=fuzz/sentences.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-scanner fuzz/corpus/scanner
	./$(FUZZ_BUILD)/comparison_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	  -timeout=10 -dict=fuzz/sentences.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-comparison fuzz/corpus/comparison
	./$(FUZZ_BUILD)/word_diff_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=3000 \
	  -timeout=10 -dict=fuzz/sentences.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-word_diff fuzz/corpus/word_diff
