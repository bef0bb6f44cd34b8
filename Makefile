# Drives CMake. `make run` shows the listing of the sample drafts; `make test`
# runs the whole suite plain and under ASan and UBSan.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-plain test-sanitize install uninstall deb clean

all: build

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kesta samples/report-draft1.txt samples/report-draft2.txt

test: test-plain test-sanitize

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
