# Drives CMake. `make run` shows the listing of the sample drafts; `make test`
# runs the whole suite plain, plain without the SSE2 paths, and under ASan
# and UBSan.
BUILD ?= build
NO_SIMD_BUILD ?= build-no-simd
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all libraries build run test test-plain test-no-simd test-sanitize install uninstall deb clean fuzz bench format

all: build

# What the build needs from Debian besides cmake, g++ and make: the XML
# parser and the zip reader that .docx and .odt documents are read with, and
# pkg-config, which finds them. Run as root, the build installs those that
# are missing; anyone else is told the one line to run. Silent when all are
# there.
EXPAT_HEADER ?= /usr/include/expat.h
MINIZIP_HEADER ?= /usr/include/minizip/unzip.h
libraries:
	@missing=""; \
	command -v pkg-config >/dev/null 2>&1 || missing="$$missing pkg-config"; \
	[ -f $(EXPAT_HEADER) ] || missing="$$missing libexpat1-dev"; \
	[ -f $(MINIZIP_HEADER) ] || missing="$$missing libminizip-dev"; \
	[ -z "$$missing" ] && exit 0; \
	if [ "$$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then \
	  echo "kesta's build needs$$missing; as root, run:"; \
	  echo "    apt-get install$$missing"; \
	  exit 1; \
	fi; \
	echo "installing$$missing"; \
	export DEBIAN_FRONTEND=noninteractive; \
	{ apt-get install -y -qq --no-install-recommends $$missing </dev/null || \
	  { apt-get update -qq </dev/null && \
	    apt-get install -y -qq --no-install-recommends $$missing </dev/null; }; } >/dev/null

# The program alone: neither it nor `make run`, `make install` or `make deb`
# needs GoogleTest. What CMake and the compiler say is kept in a log and
# shown whole only when something fails; a first build ends in one line, an
# up-to-date one says nothing.
# A tree configured with KESTA_FULLY_STATIC is refused: what `make`,
# `make install` and `make deb` give links the shared C library.
build: libraries
	@log=$(BUILD)/build.log; mkdir -p $(BUILD); \
	{ test -f $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >$$log 2>&1 || { cat $$log; exit 1; }; \
	if grep -Eiq '^KESTA_FULLY_STATIC:BOOL=(ON|TRUE|YES|Y|[1-9][0-9]*)$$' $(BUILD)/CMakeCache.txt; then \
	  echo "$(BUILD) is configured with KESTA_FULLY_STATIC, which make, make install and make deb"; \
	  echo "don't build: cmake -B $(BUILD) -DKESTA_FULLY_STATIC=OFF, or give make another BUILD="; \
	  exit 1; \
	fi; \
	cmake --build $(BUILD) -j $(JOBS) --target kesta >>$$log 2>&1 || { cat $$log; exit 1; }; \
	if grep -q 'Linking CXX executable' $$log; then echo "built $(BUILD)/kesta"; fi

run: build
	@$(BUILD)/kesta samples/report-draft1.txt samples/report-draft2.txt

test: test-plain test-no-simd test-sanitize

test-plain: libraries
	cmake -S . -B $(BUILD) -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKESTA_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The portable paths, which the plain build on x86-64 never compiles.
test-no-simd: libraries
	cmake -S . -B $(NO_SIMD_BUILD) -DKESTA_SIMD=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKESTA_TESTS=ON
	cmake --build $(NO_SIMD_BUILD) -j $(JOBS)
	ctest --test-dir $(NO_SIMD_BUILD) --output-on-failure -j $(JOBS)

test-sanitize: libraries
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DKESTA_TESTS=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Times kesta against GNU diff on generated and licence documents.
bench: libraries
	bench/bench.sh $(BENCH_ARGS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The same files as cmake/install.cmake installs; the install test checks that
# nothing is left behind.
uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/kesta" \
	      "$(DESTDIR)$(PREFIX)/share/man/man1/kesta.1.gz" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/kesta.doc" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/README.md" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/copyright" \
	      "$(DESTDIR)$(PREFIX)/share/doc/kesta/changelog.gz"
	rmdir "$(DESTDIR)$(PREFIX)/share/doc/kesta" 2>/dev/null || true

# build/kesta_VERSION_ARCH.deb, installing to /usr. The maintainer is the
# one Debian's tools name: DEBFULLNAME <DEBEMAIL>.
deb:
	@if [ -z "$$DEBFULLNAME" ] || [ -z "$$DEBEMAIL" ]; then \
	  echo "make deb: set DEBFULLNAME and DEBEMAIL to the name and e-mail address of the"; \
	  echo "package's maintainer, as for Debian's own tools"; \
	  exit 1; \
	fi; \
	if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then \
	  echo "make deb: dpkg-shlibdeps, which works out the package's dependencies, is missing"; \
	  echo "(on Debian: apt-get install dpkg-dev)"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory build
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
fuzz: libraries
	@if ! command -v clang++ >/dev/null 2>&1 || \
	    ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then \
	  echo "installing clang and libclang-rt-14-dev"; \
	  DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null >/dev/null && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
	    clang libclang-rt-14-dev </dev/null >/dev/null; \
	fi
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DSANITIZE=ON -DKESTA_FUZZ=ON -DKESTA_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target scanner_fuzzer comparison_fuzzer word_diff_fuzzer \
	  office_fuzzer
	mkdir -p $(FUZZ_BUILD)/corpus-scanner $(FUZZ_BUILD)/corpus-comparison $(FUZZ_BUILD)/corpus-word_diff \
	  $(FUZZ_BUILD)/corpus-office
	./$(FUZZ_BUILD)/scanner_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
	  -dict=fuzz/sentences.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-scanner fuzz/corpus/scanner
	./$(FUZZ_BUILD)/comparison_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	  -timeout=10 -dict=fuzz/sentences.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-comparison fuzz/corpus/comparison
	./$(FUZZ_BUILD)/word_diff_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=3000 \
	  -timeout=10 -dict=fuzz/sentences.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-word_diff fuzz/corpus/word_diff
	./$(FUZZ_BUILD)/office_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	  -timeout=10 -malloc_limit_mb=64 -dict=fuzz/office.dict -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-office fuzz/corpus/office
