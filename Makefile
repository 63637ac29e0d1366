# The two commands of the README are `make run` and `make test`.
# `make check` runs the test suites of the default build only.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
# Tests run under ThreadSanitizer: the tune player's, the sound capture and
# the end-to-end runs of the program, whose tune plays in the audio thread.
TSAN_TESTS ?= ^tvg_(tune|sound|e2e)_tests$$

.PHONY: all deps build run test check asan tsan fuzz lint bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DTVG_WERROR=ON) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/tvg

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Everything: the linters, the bounded fuzzing, the sanitizer builds, then the
# tests of the default build, whose summary closes the output.
test: lint fuzz tsan asan check

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) --timeout 900

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	setarch $$(uname -m) -R ctest --preset tsan -j $(JOBS) --timeout 900 -L '$(TSAN_TESTS)'

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build-fuzz

lint: build
	LINT_JOBS=$(JOBS) scripts/lint $(BUILD)

bench: build
	cmake --build $(BUILD) --target bench_all

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
