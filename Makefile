# The two commands of the README are `make run` and `make test`.
# `make run` installs what building the program needs and builds the program
# alone; `make test` installs the rest and builds and runs everything.
# `make check` runs the test suites of the default build only.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
# Tests run under ThreadSanitizer: the tune player's, the sound capture and
# the end-to-end runs of the program, whose tune plays in the audio thread.
TSAN_TESTS ?= ^tvg_(tune|sound|e2e)_tests$$

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DTVG_WERROR=ON) $(CMAKE_FLAGS)

.PHONY: all deps build run test check asan tsan fuzz lint bench deb screenshot clean

all: build

deps:
	@scripts/install-deps test

# One build directory for both: `make run` configures it with the tests off
# when it is the first, and builds only the program; the first `make build`
# or `make test` after that turns the tests on, once, and they stay on.
run:
	@scripts/install-deps run
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tvg
	@$(BUILD)/tvg

build: deps
	@grep -qs '^BUILD_TESTING:BOOL=ON$$' $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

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

# doc/menu.svg, the README's picture: the main menu as the program draws it
# in the test terminal.
screenshot: build
	cmake --build $(BUILD) --target screenshot

# The Debian package, from an optimised build of the program alone with the
# compiler and linker flags of Debian's own packages (dpkg-buildflags, every
# hardening feature on): build-deb/tvg_<version>_<arch>.deb.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb:
	@scripts/install-deps deb
	CXXFLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" LDFLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-deb
