# The README's commands. Everything is built with CMake and Ninja into build/;
# the sanitizer build of the Qt-free parts lives in build/asan/.

JOBS ?= 8
BUILD_TYPE ?= RelWithDebInfo
# Seconds per fuzz target for `make fuzz`; `make test` runs each for 20 s.
FUZZ_SECONDS ?= 60

.PHONY: all run install package deps build test test-main test-asan test-clang test-fuzz fuzz fuzz-build bench screenshots clean

all: build

# Starts the program from its folder in build/TAVO/, where it keeps TAVO.INI.
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	  echo "  On a desktop, run it from a terminal of that desktop; over ssh, use 'ssh -X'."; \
	  echo "  Without any screen, start a virtual one first:"; \
	  echo "    Xvfb :1 -screen 0 1280x1024x24 &  DISPLAY=:1 make run"; \
	  exit 1; \
	fi
	cd build/TAVO && ./TAVO1

# Installs the program with its engine, driver, library, examples and help
# below $(PREFIX)/lib/TAVO, the command $(PREFIX)/bin/tavo and the desktop
# entry with its icon; DESTDIR is honoured.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix $(PREFIX)

# The same as a Debian package, build/tavo_<version>_amd64.deb (below /usr).
package: build
	cd build && cpack -G DEB

deps:
	./scripts/install-deps

build/build.ninja: | deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

build/asan/build.ninja: | deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVO_SANITIZE=ON -DTAVO_CORE_ONLY=ON -DTAVO_WERROR=ON

# The tests build with warnings as errors, as CI does; a plain `make build`
# leaves that to the cache.
test-main: deps build/build.ninja
	cmake -S . -B build -DTAVO_WERROR=ON
	cmake --build build -j $(JOBS)
	rm -f build/junit.xml
	ctest --test-dir build --output-on-failure -j $(JOBS) --output-junit junit.xml

test-asan: deps build/asan/build.ninja
	cmake --build build/asan -j $(JOBS)
	rm -f build/asan/junit.xml
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS) --output-junit junit.xml

# The Qt-free parts built and tested with Clang, so the tree stays portable.
build/clang/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_CORE_ONLY=ON -DTAVO_WERROR=ON

test-clang: deps build/clang/build.ninja
	cmake --build build/clang -j $(JOBS)
	rm -f build/clang/junit.xml
	ctest --test-dir build/clang --output-on-failure -j $(JOBS) --output-junit junit.xml

# The readers under libFuzzer, built by Clang with the sanitizers.
build/fuzz/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_FUZZ=ON -DTAVO_WERROR=ON

fuzz-build: build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS)

fuzz: fuzz-build
	./scripts/fuzz $(FUZZ_SECONDS)

test-fuzz: fuzz-build
	./scripts/fuzz 20

test: test-main test-asan test-clang test-fuzz
	@./scripts/test-summary GCC=build/junit.xml "GCC with sanitizers"=build/asan/junit.xml Clang=build/clang/junit.xml

bench: build
	@set -e; for b in build/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$(basename $$b)"; "$$b"; fi; \
	done

screenshots: build
	cmake --build build --target screenshots
	./scripts/program-screenshots

clean:
	rm -rf build
