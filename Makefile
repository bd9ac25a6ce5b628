# The front door. The build itself is CMake's; see CMakePresets.json.
#
#   make demo                  show the PIN pad on the simulators
#   make test [ONLY=regex]     check the format and run the tests
#   make bench [ROWS=names]    compare our speed with peers'; writes build/bench.tsv
#   make dist                  build/dist: the library, its header, import library, manifest and Java archive
#   make fuzz [SECONDS_EACH=n] run the fuzzers side by side; fails on a finding
#   make soak                  the load tests at full length
#   make lint | format | clean

JOBS ?= $(shell nproc)
ONLY ?= .
SECONDS_EACH ?= 60

.PHONY: demo dist test bench fuzz soak lint format check-format clean
.PHONY: packages bench-packages fuzz-packages build-win32 build-native build-fuzz

# With a display the window opens for a person; without one a robot clicks it. OPTIONS go to the example.
demo: build/win32/build.ninja
	cmake --build build/win32 --parallel $(JOBS) --target demo_files
ifdef DISPLAY
	tools/with-wine --own-display python3 tools/demo.py $(OPTIONS)
else
	tools/with-wine python3 tools/demo.py --robot build/demo.png $(OPTIONS)
endif

dist: build/win32/build.ninja
	cmake --build build/win32 --target dist_files
	cmake --install build/win32

test: check-format build-win32 build-native
	@printf 'subdirs(native)\nsubdirs(win32)\n' > build/CTestTestfile.cmake
	tools/with-wine ctest --test-dir build --parallel $(JOBS) --output-on-failure --no-tests=error -R '$(ONLY)'

bench: build/bench/build.ninja build/win32/build.ninja | bench-packages
	cmake --build build/bench --parallel $(JOBS) --target bench_programs
	cmake --build build/win32 --parallel $(JOBS) --target bench_programs
	@bench/report.py build/bench.tsv \
	    $$(find build/bench build/win32 -type f -name '*_bench' -o -type f -name '*_bench.exe' | sort) -- $(ROWS)

build/bench/build.ninja: | bench-packages

bench-packages:
	@tools/install-packages g++-multilib libbearssl-dev:i386 libmbedtls-dev:i386 libssl-dev:i386

fuzz: build-fuzz
	tools/fuzz $(SECONDS_EACH)

build/fuzz/build.ninja: | fuzz-packages

fuzz-packages:
	@tools/install-packages clang libclang-rt-14-dev llvm

soak: build/win32/build.ninja
	cmake --build build/win32 --parallel $(JOBS) --target stress_test
	KIV_SOAK=full tools/wine-run build/win32/bin/stress_test.exe --gtest_filter='*Load.*'

lint: build/win32/build.ninja
	@tools/install-packages clang-tidy
	cmake --build build/win32 --parallel $(JOBS) --target kesKiv sim_driver
	JOBS=$(JOBS) tools/lint

build-win32 build-native build-fuzz: build-%: build/%/build.ninja
	cmake --build build/$* --parallel $(JOBS)

build/%/build.ninja: | packages
	cmake --preset $*

packages:
	@tools/install-packages

SOURCES = $(shell find include src sim examples tests fuzz bench -name '*.h' -o -name '*.c' -o -name '*.cpp')

check-format: packages
	@clang-format --dry-run --Werror $(SOURCES)

format: packages
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
