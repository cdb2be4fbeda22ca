# `make test`: install what is missing, build, run every test.
# `make demo`: install what is missing, build, run the demo host.
# `make test SANITIZE=1`: the same suite under AddressSanitizer + UBSan.
# `make test TSAN=1`: the same suite under ThreadSanitizer (build-tsan).
# `make fuzz`: build the fuzz targets with clang and libFuzzer and run each
#   for FUZZ_SECONDS, FUZZ_PARALLEL at a time (one job each).
# Compiler warnings fail the build (WERROR=0 turns that off).

SANITIZE ?= 0
TSAN ?= 0
# Warnings are errors here, as in CI; WERROR=0 to look past them locally.
WERROR ?= 1
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 2
FUZZ_DIR ?= build-fuzz
TEST_ENV =
ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
CMAKE_FLAGS = -DARDENLUME_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else ifeq ($(TSAN),1)
BUILD_DIR ?= build-tsan
CMAKE_FLAGS = -DARDENLUME_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Libraries built without ThreadSanitizer are silenced by name; the kit's own
# code is not.
TEST_ENV = TSAN_OPTIONS="suppressions=$(CURDIR)/tools/tsan-suppressions.txt halt_on_error=1 second_deadlock_stack=1"
else
BUILD_DIR ?= build
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: deps configure build test demo bench fuzz clean

deps:
	bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DARDENLUME_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

demo: build
	$(BUILD_DIR)/tools/demo/ardenlume-demo

bench: build
	# A benchmark that lacks its data or measures nothing fails the target.
	for b in $(BUILD_DIR)/bench/*_bench; do $$b || exit 1; done

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DARDENLUME_FUZZ=ON -DARDENLUME_BUILD_TESTS=OFF -DARDENLUME_BUILD_TOOLS=OFF -DARDENLUME_BUILD_BENCH=OFF \
	  -DARDENLUME_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash tools/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

clean:
	rm -rf build build-sanitize build-tsan $(FUZZ_DIR)
