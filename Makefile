# Pyxle: the two everyday commands are `make run` and `make test`.
# Everything builds into build/ (executables in build/bin/).

MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test soak test-sanitize fuzz-smoke fuzz bench art format format-check clean deps install uninstall

all: build

deps:
	@scripts/deps.sh build test bench

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	@scripts/run.sh

# Where MinGW-w64 is installed, the Windows files too: the tests under Wine run them.
test: build $(if $(shell command -v x86_64-w64-mingw32-g++ 2>/dev/null),windows)
	@cd build && ctest --output-on-failure -j $(JOBS)

# The same suite with PYXLE_SOAK=1, which turns the tests that have one into their long
# variant: the saver's scene for a day of its clock, the real saver for 10 minutes under Xvfb.
soak: build
	@cd build && PYXLE_SOAK=1 ctest --output-on-failure -j $(JOBS)

# Installs pyxle, the tools and the manual page under PREFIX, and the description that lists
# Pyxle in XScreenSaver's settings where that XScreenSaver reads them (its own folder when it
# is installed there and writable, else under PREFIX).
PREFIX ?= /usr/local
XSCREENSAVER_CONFIG_DIR ?= $(shell d=/usr/share/xscreensaver/config; \
	if [ -d $$d ] && [ -w $$d ]; then echo $$d; else echo $(PREFIX)/share/xscreensaver/config; fi)
# The PAM rules of the saver's password go to /etc/pam.d where it can be written, else under
# PREFIX (to be copied to /etc/pam.d by root; PAM reads no other folder).
PAM_DIR ?= $(shell if [ -w /etc/pam.d ]; then echo /etc/pam.d; else echo $(PREFIX)/etc/pam.d; fi)
install: build
	@cmake -S . -B build -DPYXLE_XSCREENSAVER_CONFIG_DIR=$(XSCREENSAVER_CONFIG_DIR) \
		-DPYXLE_PAM_DIR=$(PAM_DIR) >/dev/null
	@cmake --install build --prefix $(PREFIX)

# Removes exactly the files that the last `make install` listed in build/install_manifest.txt
# (under DESTDIR when it installed there), and share/pyxle and the folders inside it when this
# leaves them empty.
INSTALL_MANIFEST ?= build/install_manifest.txt
uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall.sh "$(INSTALL_MANIFEST)"

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPYXLE_SANITIZE=ON \
		-DPYXLE_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Every tool, built with the sanitizers, over real files of every format and damaged copies of
# them (slow: a quarter of an hour; JOBS files at once).
.PHONY: real-files
real-files: deps
	@scripts/deps.sh soak
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPYXLE_SANITIZE=ON \
		-DPYXLE_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS) --target pyxle-media pyxle-play
	@JOBS=$(JOBS) scripts/real-files.sh build-sanitize/bin

# The tests under valgrind's memcheck: any memory error or lost block of ours fails (slow: several
# minutes; VALGRIND_JOBS programs at once, 3 by default).
.PHONY: valgrind
valgrind: build
	@scripts/valgrind-tests.sh build

# Every fuzz target's regression inputs, then the target for a short while on its seed corpus.
# `make fuzz FUZZ_SECONDS=1800 FUZZ_JOBS=8 FUZZ_OUT=build-fuzz/runs` is the long run, side by
# side, keeping the grown corpora and logs.
FUZZ_SECONDS ?= 15
FUZZ_JOBS ?= 1
FUZZ_OUT ?=
fuzz-smoke fuzz:
	@scripts/deps.sh build fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPYXLE_FUZZ=ON -DPYXLE_TESTS=OFF -DPYXLE_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@scripts/fuzz.sh build-fuzz/bin $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_OUT)

bench: build
	@scripts/bench.sh

# The Debian package build/deb/pyxle_VERSION_ARCH.deb, built with Debian's own tools from a
# clean copy of the tree, and checked by lintian (scripts/deb.sh); as any user.
.PHONY: deb
deb:
	@scripts/deps.sh build deb
	@scripts/deb.sh build/deb

# The Windows files, cross-built with MinGW-w64: Pyxle.scr and pyxle-media.exe for 32-bit
# Windows in build/windows-i686/bin/, for 64-bit Windows in build/windows-x86_64/bin/, each
# checked to import only the system's own DLLs. The resource script is written by pyxle-winres,
# which each build makes for Linux first (hence the Linux build's packages).
WINDOWS_ARCHS ?= i686 x86_64
.PHONY: windows
windows:
	@scripts/deps.sh build windows
	@for arch in $(WINDOWS_ARCHS); do \
		cmake -S . -B build/windows-$$arch -DCMAKE_BUILD_TYPE=RelWithDebInfo --no-warn-unused-cli \
			-DCMAKE_TOOLCHAIN_FILE=cmake/windows-$$arch.cmake >/dev/null && \
		cmake --build build/windows-$$arch -j $(JOBS) && \
		scripts/windows-imports.sh $$arch-w64-mingw32-objdump \
			$$(ls build/windows-$$arch/bin/*.exe build/windows-$$arch/bin/*.scr 2>/dev/null) \
			|| exit 1; \
	done

# Draws the saver's four FLIC animations again, into saver/.
# Only the generator is built first, as the rest of the build embeds what it writes.
art: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build --target pyxle-art -j $(JOBS)
	@build/bin/pyxle-art saver/

# Formats every C++ file of the tree in place; format-check only says which would change.
format:
	@scripts/deps.sh format
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

format-check:
	@scripts/deps.sh format
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf build build-sanitize build-fuzz
