# Entry points for a fresh machine: `make play` and `make test`.
# Both install what is missing first (Debian packages, one idempotent script).
SANITIZE ?= 0
TSAN ?= 0
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DQUILLBY_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS = halt_on_error=1:abort_on_error=1:detect_leaks=1
export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1
else ifeq ($(TSAN),1)
BUILD ?= build-tsan
CMAKE_FLAGS += -DQUILLBY_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
export TSAN_OPTIONS = halt_on_error=1
else ifeq ($(SANITIZE),thread)
# ThreadSanitizer: `make test SANITIZE=thread` runs only the tests that use
# several threads at once (their names hold "threads").
BUILD ?= build-tsan
CMAKE_FLAGS += -DQUILLBY_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
export TSAN_OPTIONS = halt_on_error=1:second_deadlock_stack=1
CTEST_FLAGS += -R threads
else
BUILD ?= build
endif

.PHONY: all deps configure build test play clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest -j$(JOBS) --output-on-failure $(CTEST_FLAGS)

play: build
	@cd sample && ../$(BUILD)/quillby $(ARGS)

clean:
	rm -rf build build-sanitize build-tsan
