# The two commands of the README: `make run` and `make test`. Each installs the Debian
# packages the build needs when they are missing, configures, builds, then runs.
BUILD ?= build
DISK ?= disk
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps clean sanitize-test web web-run web-test

# The web site: `make web` builds build-web/site/, `make web-run` serves it on this
# machine. Emscripten's JavaScript tools find Debian's acorn through NODE_PATH.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
WEB_NODE_PATH ?= /usr/share/nodejs

deps:
	@./tools/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(DISK)
	$(BUILD)/app/quirk --disk $(DISK)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

$(WEB_BUILD)/CMakeCache.txt:
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release

web:
	@./tools/install-deps web
	@$(MAKE) --no-print-directory $(WEB_BUILD)/CMakeCache.txt
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	@echo "The disk in your browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl-C stops the server)"
	@cd $(WEB_BUILD)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The site in headless Chromium, next to the native quirk's screenshots of the same keys.
web-test: web build
	@./tools/install-deps browser
	/usr/bin/python3 tests/web/browser_test.py --site $(WEB_BUILD)/site --quirk $(BUILD)/app/quirk
