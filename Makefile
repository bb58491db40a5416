# The two commands of the README: `make run` and `make test`. Each installs the Debian
# packages the build needs when they are missing, configures, builds, then runs.
BUILD ?= build
DISK ?= disk
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 2

.PHONY: run test build deps clean sanitize-test fuzz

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

# Every fuzz target for FUZZ_SECONDS each under ASan and UBSan (clang and libFuzzer);
# a longer run: make fuzz FUZZ_SECONDS=600
fuzz:
	@./tools/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUIRK_FUZZ=ON -DQUIRK_WINDOW=OFF -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) ./fuzz/run $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD)
