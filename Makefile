# The two commands of the README, and a few more. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Sanitizer and fuzz builds keep directories of their own (see the README's Reliability).
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
SUPPRESSIONS := $(CURDIR)/scripts/sanitizers
SAN_CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup configure build play test bench format clean sanitize tsan fuzz

all: build

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

play: build
	@cd $(BUILD_DIR) && ./bin/onemorebite

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

# The suite built with AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails it.
# The build runs the asset generators, so they are checked too. Leaks are checked everywhere
# but in the tests of NO_LEAK_CHECK: the JVM's allocations come through JIT-compiled code, and
# the GPU driver SDL's window path loads is unloaded again before the leak check, so neither
# leaves a stack a suppression could name; their memory errors are still checked.
NO_LEAK_CHECK := '^jvm\.|WindowRendererTest|e2e\.window-offscreen'

sanitize: setup
	@$(SAN_CONFIGURE) -B $(ASAN_DIR) -DOMB_SANITIZE=address,undefined > /dev/null
	@export LSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0 \
	  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1; \
	  cmake --build $(ASAN_DIR) -j $(JOBS) && \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -E $(NO_LEAK_CHECK) && \
	  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) \
	    -R $(NO_LEAK_CHECK)

# The suite built with ThreadSanitizer (the JVM test is left out: the JVM's own threads are
# not instrumented); any data race fails it.
tsan: setup
	@$(SAN_CONFIGURE) -B $(TSAN_DIR) -DOMB_SANITIZE=thread > /dev/null
	@export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1; \
	  cmake --build $(TSAN_DIR) -j $(JOBS) && \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -E '^jvm\.'

# Every fuzz target (fuzz/) built with clang's libFuzzer, ASan and UBSan, each run for
# FUZZ_SECONDS (FUZZ_TARGETS="a b" runs only those). Findings land in fuzz/crashes/.
fuzz:
	@./scripts/setup.sh fuzz
	@$(SAN_CONFIGURE) -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DOMB_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@./scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
