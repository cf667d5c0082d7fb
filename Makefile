# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# A compiler cache, where the machine has one, makes rebuilds of unchanged files free.
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps build run test test-core test-ui test-renderer test-sanitize bench fuzz clean

all: build

deps:
	scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only what the window needs: the program, its data folders and the page's Three.js copy.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target vantorel vantorel_data
	scripts/run-vantorel $(BUILD)

# Every suite runs even when an earlier one failed; the last line names the failed ones.
test: build
	@failed=""; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || failed="$$failed ctest"; \
	node --test renderer/test/ || failed="$$failed node"; \
	if [ -n "$$failed" ]; then echo "make test: FAILED:$$failed"; exit 1; fi; \
	echo "make test: every suite passed (ctest: core, ui, e2e, packaging; node: renderer)"

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTOREL_SANITIZE=ON -DVANTOREL_CORE_ONLY=ON $(LAUNCHER)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -L core -j $(JOBS)

bench: build
	scripts/run-benchmarks $(BUILD)

fuzz: deps
	scripts/fuzz $(or $(SECONDS),60)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
