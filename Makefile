# Entry points for a fresh machine: `make play`, `make test` and `make bench`.
# Each installs what is missing first (Debian packages, one idempotent script).
# JOBS=n sets the number of parallel build (and test) jobs; the default is
# every processor.
SANITIZE ?= 0
# The build tool's own make runs below this one: without this, each of its steps prints
# "Entering directory" lines around the program's output.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DQUILLBY_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS = halt_on_error=1:abort_on_error=1:detect_leaks=1
# The GL driver's threads use the dynamic thread-local storage of libraries opened at run time;
# LeakSanitizer's tracking of those blocks reads a stale one at exit and its own tracer crashes
# ("Tracer caught signal 11") before it reports anything. Without that tracking such blocks are
# not scanned as roots, which can only add reports (our code's thread-locals are static), never hide one.
export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1
# AddressSanitizer gives every local of a function its own guarded slot, so the formula parser's
# frames are several times their normal size: the 1000 levels of nesting the parser allows fit in
# 1 MB of stack in the normal build, but not in the usual 8 MB here. The tests get the stack that
# the instrumentation needs (where the hard limit allows it).
TEST_STACK = ulimit -s 65536 2>/dev/null || true;
else ifeq ($(SANITIZE),thread)
# ThreadSanitizer: `make test SANITIZE=thread` runs the tests that use several
# threads at once (their names hold "threads") and the scripted play sessions of
# the real program, whose level loader threads preload while the game plays.
BUILD ?= build-tsan
CMAKE_FLAGS += -DQUILLBY_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
export TSAN_OPTIONS = halt_on_error=1:second_deadlock_stack=1
# Mesa's software renderer draws on worker threads of its own, uninstrumented,
# whose shared state TSan reports as races; with no worker threads it draws on
# the calling thread and every report left is the program's.
export LP_NUM_THREADS = 0
CTEST_FLAGS += -R 'threads|play_session'
else
BUILD ?= build
endif

.PHONY: all deps configure build program test bench play edit clean fuzz

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Only the program, not the test programs.
program: configure
	@cmake --build $(BUILD) -j$(JOBS) --target quillby

test: build
	@$(TEST_STACK) cd $(BUILD) && ctest -j$(JOBS) --output-on-failure $(CTEST_FLAGS)

# Every benchmark at full length (under ctest each one only shows that it runs),
# one after another so that they do not slow each other down; BENCHMARKS=a,b
# picks some.
bench: configure
	@cmake --build $(BUILD) -j$(JOBS) --target quillby_selftests
	@cd sample && env -u QUILLBY_BENCHMARK_ITERATIONS SDL_AUDIODRIVER=dummy ../$(BUILD)/quillby_selftests --benchmarks$(if $(BENCHMARKS),=$(BENCHMARKS))

play: program
	@cd sample && ../$(BUILD)/quillby $(ARGS)

# The level editor on one of the sample's own level files, saved in place:
# `make edit LEVEL=pond.cfg` (ARGS go before the editor's, e.g. ARGS=--no-tests).
LEVEL ?= to-the-cottage.cfg
edit: program
	@cd sample && ../$(BUILD)/quillby $(ARGS) --utility=editor $(LEVEL)

# The libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in build-fuzz/,
# each run for FUZZ_SECONDS; FUZZ_TARGETS=zml,formula picks some.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= zml,formula,level,saved_game,compiled_level,journal
comma := ,
fuzz: deps
	@bash tests/fuzz/run-fuzzers.sh --check '$(FUZZ_SECONDS)'
	@cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLBY_FUZZ=ON \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j$(JOBS) --target $(addprefix fuzz_,$(subst $(comma), ,$(FUZZ_TARGETS)))
	@bash tests/fuzz/run-fuzzers.sh $(CURDIR)/build-fuzz $(FUZZ_SECONDS) $(subst $(comma), ,$(FUZZ_TARGETS))

clean:
	rm -rf build build-sanitize build-tsan build-fuzz
