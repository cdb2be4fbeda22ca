# `make test`: install what is missing, build, run every test.
# `make demo`: install what is missing, build, run the demo host.
# `make test SANITIZE=1`: the same suite under AddressSanitizer + UBSan.
# Compiler warnings fail the build (WERROR=0 turns that off).

SANITIZE ?= 0
# Warnings are errors here, as in CI; WERROR=0 to look past them locally.
WERROR ?= 1
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
CMAKE_FLAGS = -DARDENLUME_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD_DIR ?= build
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: deps configure build test demo bench clean

deps:
	bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DARDENLUME_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	$(BUILD_DIR)/tools/demo/ardenlume-demo

bench: build
	# A benchmark that lacks its data or measures nothing fails the target.
	for b in $(BUILD_DIR)/bench/*_bench; do $$b || exit 1; done

clean:
	rm -rf build build-sanitize
