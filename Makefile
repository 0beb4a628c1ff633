# The two commands of the README, and a few more. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all setup configure build play test bench format clean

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

# Window benchmarks need a display: a virtual one (Xvfb) where there is none.
bench: configure
	@./scripts/setup.sh bench
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; \
	  if [ -z "$$DISPLAY" ] && [ "$${b##*/}" = bench_window_frame ]; then \
	    xvfb-run -a -s "-screen 0 1280x1024x24" $$b || exit 1; \
	  else $$b || exit 1; fi; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
