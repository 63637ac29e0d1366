# The two commands of the README are `make run` and `make test`.
# `make run` installs what building the program needs and builds the program
# alone; `make test` installs the rest and builds and runs everything.
# `make check` runs the test suites of the default build only.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
# The suites run under ThreadSanitizer: the tune player's, the sound capture
# and the end-to-end runs of the program, whose tune plays in the audio thread.
# The tsan tree builds the program and these suites only.
TSAN_SUITES ?= tune sound e2e

# The slow suites, by label (tests/CMakeLists.txt): they run the built
# program, a private server or the tune in real time. Every other test is
# quick: in-process, a few seconds at most.
SLOW_SUITES ?= tvg_sound_tests tvg_export_tests tvg_e2e_tests screenshot package

# The time limit of each test, in seconds, quick or slow, passed as
# `ctest --timeout` (no test sets a TIMEOUT property, which would win over
# it): a hung test fails within a minute. Each is three times or more the
# slowest test of its kind on 2 cores of a loaded machine: quick 0.7 s, slow
# 14.4 s; under the sanitizers 2.4 s and 15.1 s.
QUICK_TIMEOUT ?= 5
SLOW_TIMEOUT ?= 45
SANITIZED_QUICK_TIMEOUT ?= 15
SANITIZED_SLOW_TIMEOUT ?= 60

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DTVG_WERROR=ON) $(CMAKE_FLAGS)

empty :=
space := $(empty) $(empty)
# $(call labels,LABEL...): a ctest label regex matching exactly those.
labels = '^($(subst $(space),|,$(strip $(1))))$$'
tsan_programs = $(patsubst %,tvg_%_tests,$(TSAN_SUITES))

# $(call paced_ctest,CTEST COMMAND,QUICK SELECTION,QUICK LIMIT,SLOW SELECTION,SLOW LIMIT):
# the quick tests, then the slow ones, each with its limit; fails when
# either run failed, after both have run.
paced_ctest = quick=0; $(1) $(2) --timeout $(3) || quick=$$?; $(1) $(4) --timeout $(5) && exit $$quick
slow = $(call labels,$(SLOW_SUITES))

.PHONY: all deps configure build run test check asan asan-build tsan tsan-build fuzz fuzzers lint libcxx other-release other-release-build other-release-prepare bench deb screenshot clean

all: build

# What `deps` installs (scripts/install-deps): everything; `check` is enough
# for the default build and its tests alone, as the other release's check.
DEPS ?= test
deps:
	@scripts/install-deps $(DEPS)

# One build directory for both: `make run` configures it with the tests off
# when it is the first, and builds only the program; the first `make build`
# or `make test` after that turns the tests on, once, and they stay on.
run:
	@scripts/install-deps run
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tvg
	@$(BUILD)/tvg

configure: deps
	@grep -qs '^BUILD_TESTING:BOOL=ON$$' $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DBUILD_TESTING=ON

build: configure
	$(call mark,build,start)
	$(BACKGROUND) cmake --build $(BUILD) -j $(JOBS)
	$(call mark,build,end)

check: build
	$(call mark,check,start)
	cd $(BUILD) && $(call paced_ctest,ctest --output-on-failure -j $(JOBS),-LE $(slow),$(QUICK_TIMEOUT),-L $(slow),$(SLOW_TIMEOUT))
	$(call mark,check,end)

# Everything: the linters, the bounded fuzzing, the three builds and their
# tests. The work that only wants the processor (the builds, the linters)
# goes one stage after the other at the lowest priority, while the tests of
# each build, one build's after the other, run beside it at the normal
# priority as soon as that build is done: a test run mostly waits for the
# tune and for other processes, and a test never waits for a compiler. Each
# stage's output is shown whole when it ends, then a table of the stages.
test: deps
	@rm -rf $(STAGES) && mkdir -p $(STAGES)
	@$(MAKE) --no-print-directory -k -j 8 --output-sync=target SCHEDULED=1 check tsan asan other-release fuzz libcxx lint; \
	  status=$$?; scripts/stage-table $(STAGES) build tsan-build asan-build other-release-prepare other-release-build \
	    libcxx lint check tsan asan other-release fuzz; exit $$status

# Where `make test` records when each stage started and ended.
STAGES = $(BUILD)-stages
ifdef SCHEDULED
# The processor's spare time, for the builds and the fuzzers: SCHED_IDLE
# where the host allows it, else the lowest nice level. The linters, the
# last stage of that work, run at the lowest nice level, still below every
# test but above the fuzzers, which are bounded in time and take what is
# left.
BACKGROUND := $(shell chrt --idle 0 true 2>/dev/null && echo chrt --idle 0 || echo nice -n 19)
LOWEST := nice -n 19
mark = @date +%s.%N >$(STAGES)/$(1).$(2)
# The processor's work in this order: the default build, the ThreadSanitizer
# build, the AddressSanitizer build with the fuzzers, the other release's
# build, the libc++ build, the linters; the other release's system is made
# beside them from the start, at nice 19 like the linters, so that it is
# ready when its build's turn comes: it mostly waits for its downloads. The test
# runs in this order: the default build's, ThreadSanitizer's,
# AddressSanitizer's, the other release's; the fuzzers beside the last ones,
# below the linters.
tsan-build: | build
asan-build: | tsan-build
fuzzers: | asan-build
other-release-build: | asan-build
libcxx: | other-release-build
lint: | libcxx
tsan: | check
asan: | tsan
other-release: | asan
endif

# The AddressSanitizer tree is a clang build that holds the fuzzers too:
# `make fuzz` builds and runs those alone, `make asan` the rest.
asan-build: deps
	$(call mark,asan-build,start)
	cmake --preset asan
	$(BACKGROUND) cmake --build --preset asan -j $(JOBS)
	$(call mark,asan-build,end)

asan: asan-build
	$(call mark,asan,start)
	$(call paced_ctest,ctest --preset asan -j $(JOBS),-LE $(slow),$(SANITIZED_QUICK_TIMEOUT),-L $(slow),$(SANITIZED_SLOW_TIMEOUT))
	$(call mark,asan,end)

tsan-build: deps
	$(call mark,tsan-build,start)
	cmake --preset tsan
	$(BACKGROUND) cmake --build --preset tsan -j $(JOBS) --target tvg $(tsan_programs)
	$(call mark,tsan-build,end)

tsan: tsan-build
	$(call mark,tsan,start)
	$(call paced_ctest,setarch $$(uname -m) -R ctest --preset tsan -j $(JOBS),-L $(call labels,$(filter-out $(SLOW_SUITES),$(tsan_programs))),$(SANITIZED_QUICK_TIMEOUT),-L $(call labels,$(filter $(SLOW_SUITES),$(tsan_programs))),$(SANITIZED_SLOW_TIMEOUT))
	$(call mark,tsan,end)

fuzzers: deps
	cmake --preset asan
	$(BACKGROUND) cmake --build --preset asan -j $(JOBS) --target fuzzers

fuzz: fuzzers
	$(call mark,fuzz,start)
	$(BACKGROUND) scripts/run-fuzzers build-asan
	$(call mark,fuzz,end)

# The compile database is written when the build is configured: the linters
# need no build.
lint: configure
	$(call mark,lint,start)
	LINT_JOBS=$(JOBS) $(LOWEST) scripts/lint $(BUILD)
	$(call mark,lint,end)

# The program alone, built by clang against its own C++ library (libc++),
# warnings as errors: it catches a standard header that the program uses
# without including it, and what only one library accepts. Nothing is run.
libcxx: deps
	$(call mark,libcxx,start)
	cmake --preset libcxx
	$(BACKGROUND) cmake --build --preset libcxx -j $(JOBS)
	$(call mark,libcxx,end)

# The program and its tests built and checked (`make check`) on the other
# Debian release, 13 on a Debian 12 host and 12 on a Debian 13 host, in a
# system made by debootstrap and kept in $(BUILD)/other-release
# (scripts/other-release). Skipped, saying why, where that cannot run.
OTHER_RELEASE = env JOBS=$(JOBS) scripts/other-release $(BUILD)/other-release
other-release-prepare: deps
	$(call mark,other-release-prepare,start)
	$(LOWEST) $(OTHER_RELEASE) prepare
	$(call mark,other-release-prepare,end)

other-release-build: other-release-prepare
	$(call mark,other-release-build,start)
	$(OTHER_RELEASE) build
	$(call mark,other-release-build,end)

other-release: other-release-build
	$(call mark,other-release,start)
	$(OTHER_RELEASE) check
	$(call mark,other-release,end)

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
	rm -rf $(BUILD) $(STAGES) build-asan build-tsan build-fuzz build-deb build-libcxx
