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

.PHONY: all setup configure build game play test test-clock bench package appstream-screenshots screenshots snapshots format clean sanitize tsan fuzz mutants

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

# The suite at the hours and in the zones where clock faults show: just before midnight, at the
# turn of the year, and in the zones furthest ahead of and behind UTC.
CLOCK_TIMES ?= 2027-01-02@23:45:00 2027-01-02@23:59:50 2026-12-31@23:58:00
CLOCK_ZONES ?= Pacific/Kiritimati America/Adak
test-clock: build
	@./scripts/setup.sh clock
	@for t in $(CLOCK_TIMES); do echo "== at $$t"; \
	  NO_FAKE_STAT=1 faketime "$$(echo $$t | tr @ ' ')" ctest --test-dir $(BUILD_DIR) -j $(JOBS) \
	    --output-on-failure || exit 1; done
	@for z in $(CLOCK_ZONES); do echo "== in $$z"; \
	  TZ=$$z ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure || exit 1; done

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

# The screenshots the AppStream data lists (with a homepage or -DOMB_SCREENSHOT_BASE), under
# the names it gives them, into build/appstream-screenshots/ for uploading to that address.
appstream-screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target appstream_screenshots

# Every state of the scenes on the four frames in the four play languages, and the food
# sheets, into build/screenshots/ (FRAME_LANG/STATE.png). SHOTS=TEXT keeps the states whose
# name holds TEXT.
SHOT_FRAMES ?= phone tall tablet notched
SHOT_LANGS ?= ja zh-TW zh-CN en
SHOT_JOBS ?= 4
screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target onemorebite-screenshots food_sheet
	@for f in $(SHOT_FRAMES); do for l in $(SHOT_LANGS); do echo "$$f $$l"; done; done | \
	  xargs -P $(SHOT_JOBS) -L 1 sh -c '$(BUILD_DIR)/bin/onemorebite-screenshots --frame "$$0" \
	    --lang "$$1" --out $(BUILD_DIR)/screenshots $(if $(SHOTS),--only $(SHOTS))'

# The text snapshots of the scenes' states and the layout check's expected findings
# (tests/screens/), written anew from what the game does now: after an intended change, run
# it and read the diff before committing.
snapshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target onemorebite-screenshots
	@JOBS=$(SHOT_JOBS) ./tests/screens/update.sh $(BUILD_DIR)/bin/onemorebite-screenshots tests/screens

# The suite built with AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails it.
# The build runs the asset generators, so they are checked too. Leaks are checked everywhere
# but in the tests of NO_LEAK_CHECK: the JVM's allocations come through JIT-compiled code, and
# the GPU driver SDL's window path loads is unloaded again before the leak check, so neither
# leaves a stack a suppression could name; their memory errors are still checked.
NO_LEAK_CHECK := '^jvm\.|WindowRendererTest|e2e\.window-offscreen|e2e\.record-replay|e2e\.desktop-folders|e2e\.window-clicks'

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

# Plants small faults in the game's sources one at a time (in a scratch copy under
# build-mutants/) and lists those the suite misses; a tool for finding weak tests, never part
# of `make test`. MUTANTS="game/records --max 0" passes arguments (see scripts/mutants.py -h).
MUTANTS ?=
mutants: setup
	@/usr/bin/env python3 scripts/mutants.py -j 4 $(MUTANTS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)

# The game in a web page (README, "In a browser"). web-setup.sh installs emscripten and
# chromium and builds the libraries once into $(WEB_DIR)/deps; the assets come from the
# desktop build.
WEB_DIR ?= build-web
WEB_JOBS ?= 4
WEB_PORT ?= 8017
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: web play-web test-web

web: configure
	@./scripts/web-setup.sh $(WEB_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target assets
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR)/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DOMB_WEB_DEPS=$(abspath $(WEB_DIR))/deps > /dev/null
	@$(WEB_ENV) cmake --build $(WEB_DIR)/cmake -j $(WEB_JOBS)
	@/usr/bin/python3 host/web/make_site.py --assets $(BUILD_DIR)/assets \
		--module $(WEB_DIR)/cmake/bin --page host/web --sources . --out $(WEB_DIR)/site

play-web: web
	@/usr/bin/python3 host/web/serve.py --port $(WEB_PORT) $(WEB_DIR)/site

test-web: web
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target onemorebite e2e_game_check
	@/usr/bin/python3 tests/web/run_web_test.py --site $(WEB_DIR)/site \
		--desktop $(BUILD_DIR)/bin/onemorebite --check $(BUILD_DIR)/bin/e2e_game_check \
		--http-check $(WEB_DIR)/cmake/http-check --work $(WEB_DIR)/test -- --country JP
