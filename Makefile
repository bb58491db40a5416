# The commands of the README. Each installs the Debian packages its work needs when
# something is missing (tools/install-deps), configures, builds, then runs.
#
#   make run       build quirk and its modules only, and start it on the disk
#   make test      build everything with the tests, and run them
#   make install   install into PREFIX (default /usr/local; DESTDIR works too)
#   make deb       build the Debian package in build-deb/
#   make fuzz      build the fuzz targets in build-fuzz/ and run each for FUZZ_SECONDS
#   make lint      clang-tidy on the product's files (build-lint/), clang-format on the tree
BUILD ?= build
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
# Tests side by side: twice the cores, since the end-to-end tests spend most of their time
# waiting on a terminal or an X server (on two cores the suite takes 15 s, not 26).
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
CMAKE_FLAGS ?=
# Ninja when it is there: it compiles a folder's files while the folders below it still
# link, which a build driven by make cannot (on two cores a clean build takes 65 s, not 73).
GENERATOR ?= $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
PREFIX ?= /usr/local
# Empty: the disk in ~/.local/share/quirk/disk. DISK=dir runs on that folder instead.
DISK ?=

FUZZ_BUILD ?= build-fuzz
LINT_BUILD ?= build-lint
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 2

.PHONY: run test build build-quirk install deb fuzz lint clean web web-run web-test web-test-chromium web-test-firefox

# The web site: `make web` builds build-web/site/, `make web-run` serves it on this
# machine. Emscripten's JavaScript tools find Debian's acorn through NODE_PATH.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
WEB_NODE_PATH ?= /usr/share/nodejs

# One build folder for both: `run` configures it without the tests when it is new and
# builds only quirk; `test` configures it with them, or turns them on.
TESTING = OFF
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTING) $(CMAKE_FLAGS)

build-quirk: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target quirk

run:
	@./tools/install-deps run
	@$(MAKE) --no-print-directory build-quirk
	$(BUILD)/app/quirk $(if $(DISK),--disk $(DISK))

build:
	@./tools/install-deps run test
	@$(MAKE) -s --no-print-directory $(BUILD)/CMakeCache.txt TESTING=ON
	@grep -q '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

install:
	@./tools/install-deps run
	@$(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt
	@# Configured for PREFIX, so that the man page names the folder the modules go to.
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quirk quirk_data
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A build folder of its own, for /usr with the binary in /usr/games as Debian has games,
# built with Debian's hardening flags.
deb:
	@./tools/install-deps run deb
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_STRIP=$(CURDIR)/packaging/strip \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/*.deb

# Every fuzz target for FUZZ_SECONDS each under ASan and UBSan (clang and libFuzzer);
# a longer run: make fuzz FUZZ_SECONDS=600
fuzz:
	@./tools/install-deps run fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUIRK_FUZZ=ON -DQUIRK_WINDOW=OFF -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) ./fuzz/run $(FUZZ_BUILD)

# clang-tidy (.clang-tidy) on the product's files as they compile, unoptimised and one unit
# a target, its warnings errors; then clang-format (.clang-format) on every C++ file.
lint:
	@./tools/install-deps run lint
	cmake -S . -B $(LINT_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE= -DBUILD_TESTING=OFF -DQUIRK_CLANG_TIDY=ON \
	  -DQUIRK_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(LINT_BUILD) -j $(JOBS)
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(DEB_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(LINT_BUILD)

# Built for size: every byte of quirk.wasm is waited for before the first screen.
$(WEB_BUILD)/CMakeCache.txt:
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel \
	  '-DCMAKE_CXX_FLAGS_MINSIZEREL=-Oz -DNDEBUG'

web:
	@./tools/install-deps web
	@$(MAKE) --no-print-directory $(WEB_BUILD)/CMakeCache.txt
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	@echo "The disk in your browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl-C stops the server)"
	@cd $(WEB_BUILD)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The site in headless Chromium and in Firefox, side by side, next to the native quirk's
# screenshots of the same keys. Firefox is driven by puppeteer-core, installed from its
# lock file into the build folder (no browser is downloaded).
BROWSER_TEST = $(WEB_BUILD)/browser-test
$(BROWSER_TEST)/node_modules/.package-lock.json: tests/web/browser-test/package.json tests/web/browser-test/package-lock.json
	@mkdir -p $(BROWSER_TEST)
	cp tests/web/browser-test/package.json tests/web/browser-test/package-lock.json $(BROWSER_TEST)/
	cd $(BROWSER_TEST) && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error

web-test: web build
	@./tools/install-deps browser
	@$(MAKE) --no-print-directory $(BROWSER_TEST)/node_modules/.package-lock.json
	@$(MAKE) --no-print-directory -j2 --output-sync=target web-test-chromium web-test-firefox

web-test-chromium:
	/usr/bin/python3 tests/web/browser_test.py --site $(WEB_BUILD)/site --quirk $(BUILD)/app/quirk

web-test-firefox:
	NODE_PATH=$(BROWSER_TEST)/node_modules node tests/web/firefox_test.js --site $(WEB_BUILD)/site \
	  --quirk $(BUILD)/app/quirk
