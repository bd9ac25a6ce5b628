# The front door. The build itself is CMake's; see CMakePresets.json.
#
#   make demo                  show the PIN pad on the simulators
#   make test [ONLY=regex]     check the format and run the tests
#   make dist                  build/dist: the library, its header, import library, manifest and Java archive
#   make format | clean

JOBS ?= $(shell nproc)
ONLY ?= .

.PHONY: dist test format check-format clean packages build-win32 build-native

dist: build/win32/build.ninja
	cmake --build build/win32 --target dist_files
	cmake --install build/win32

test: check-format build-win32 build-native
	@printf 'subdirs(native)\nsubdirs(win32)\n' > build/CTestTestfile.cmake
	tools/with-wine ctest --test-dir build --parallel $(JOBS) --output-on-failure --no-tests=error -R '$(ONLY)'

build-win32 build-native: build-%: build/%/build.ninja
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
