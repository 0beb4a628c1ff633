# The two commands of the README, and a few more. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all setup configure build game play test bench package screenshots format clean

all: build

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Playing needs only the game and its assets (their generators build on the way), not the tests.
game: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target onemorebite

play: game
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

# A Debian package of the game in build/, checked by unpacking it and playing a life.
package: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -R '^package\.'
	@ls -1 $(CURDIR)/$(BUILD_DIR)/onemorebite_*.deb

# Every state of the scenes on the three frames in the four play languages, and the food
# sheets, into build/screenshots/ (FRAME_LANG/STATE.png). SHOTS=TEXT keeps the states whose
# name holds TEXT.
SHOT_FRAMES ?= phone tall tablet
SHOT_LANGS ?= ja zh-TW zh-CN en
SHOT_JOBS ?= 4
screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target onemorebite-screenshots food_sheet
	@for f in $(SHOT_FRAMES); do for l in $(SHOT_LANGS); do echo "$$f $$l"; done; done | \
	  xargs -P $(SHOT_JOBS) -L 1 sh -c '$(BUILD_DIR)/bin/onemorebite-screenshots --frame "$$0" \
	    --lang "$$1" --out $(BUILD_DIR)/screenshots $(if $(SHOTS),--only $(SHOTS))'

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
