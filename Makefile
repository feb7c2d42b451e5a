# `make run` builds and starts Quorrivel; `make test` builds with sanitizers and runs every test.
JOBS ?= $(shell nproc)

.PHONY: run test bench deps release clean

deps:
	@scripts/install-deps

# The program alone: no tests, no benchmarks.
release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIVEL_TESTS=OFF -DQUORRIVEL_BENCHMARKS=OFF
	cmake --build build/release -j $(JOBS)

run: release
	./build/release/quorrivel

test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORRIVEL_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# Benchmarks measure a Release build of their own.
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIVEL_TESTS=OFF -DQUORRIVEL_BENCHMARKS=ON
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b; done

clean:
	rm -rf build
