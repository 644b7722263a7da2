# Front door: `make test` and `make run`. Both install missing Debian packages first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench sanitize fuzz clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/app/kelo ]; then \
	  $(BUILD_DIR)/app/kelo $(ARGS); \
	else \
	  echo "Kelo's main window is not built yet: only the libraries and their tests exist so far."; \
	  exit 1; \
	fi

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

sanitize:
	@$(MAKE) test BUILD_DIR=build-asan CMAKE_FLAGS="-DKELO_SANITIZE=ON -DKELO_BENCH=OFF"

clean:
	rm -rf $(BUILD_DIR)
