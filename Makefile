# Front door: `make test` and `make run`. Both install missing Debian packages first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench sanitize fuzz fuzz-seeds clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Without ARGS the program opens the sample measurement that the build generates.
SAMPLE = $(BUILD_DIR)/samples/loudspeaker_response.txt
run: build
	@if [ -n "$(ARGS)" ]; then $(BUILD_DIR)/app/kelo $(ARGS); \
	else echo "Kelo: opening the sample measurement $(SAMPLE) (make run ARGS=<file> opens another)"; \
	  $(BUILD_DIR)/app/kelo $(SAMPLE); fi

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

sanitize:
	@$(MAKE) test BUILD_DIR=build-asan CMAKE_FLAGS="-DKELO_SANITIZE=ON -DKELO_BENCH=OFF"

clean:
	rm -rf $(BUILD_DIR)

# Fuzzing with libFuzzer (clang): `make fuzz FUZZ_SECONDS=60`. Findings land in fuzz-out/.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
# The same known leaks of system libraries as in the tests' replay of the corpora.
FUZZ_LSAN_SUPP = $(CURDIR)/platform/qt/tests/lsan_qt.supp
# Each target runs in a temporary folder of its own: what it leaves there is reported.
fuzz:
	@KELO_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" sh scripts/install-deps.sh
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DKELO_FUZZ=ON -DKELO_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	@mkdir -p fuzz-out
	@for t in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  n=$$(basename $$t | sed 's/^fuzz_//'); \
	  case $$n in make_*) continue;; esac; \
	  mkdir -p fuzz-out/$$n/corpus; rm -rf fuzz-out/$$n/tmp; mkdir -p fuzz-out/$$n/tmp; \
	  echo "== $$n"; \
	  seeds=""; for d in fuzz/corpus/$$n $(FUZZ_BUILD)/fuzz/corpus/$$n; do [ -d $$d ] && seeds="$$seeds $$d"; done; \
	  TMPDIR=$(CURDIR)/fuzz-out/$$n/tmp QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(FUZZ_LSAN_SUPP) \
	  $$t fuzz-out/$$n/corpus $$seeds -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 \
	    -malloc_limit_mb=512 -timeout=2 -artifact_prefix=fuzz-out/$$n/ -print_final_stats=1 2>&1 | \
	    grep -E "^(stat::number_of_executed_units|==|SUMMARY|.*ERROR)" || true; \
	  left=$$(ls -A fuzz-out/$$n/tmp); \
	  [ -z "$$left" ] || echo "left in its temporary folder (fuzz-out/$$n/tmp): $$left"; \
	done

# Rewrites the seed corpora from the program's own writers.
fuzz-seeds: build
	@$(BUILD_DIR)/fuzz/fuzz_make_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_graph_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_curves_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_metafile_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_text_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_contour_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_balloon_seeds fuzz
	@$(BUILD_DIR)/fuzz/fuzz_make_device_seeds fuzz
