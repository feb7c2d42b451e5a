# `make run` builds and starts Quorrivel; `make test` builds with sanitizers and runs every test.
JOBS ?= $(shell nproc)

.PHONY: run test bench deps release clean

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIVEL_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: release
	./build/release/quorrivel

test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORRIVEL_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# Benchmarks measure a Release build.
bench: release
	@for b in build/release/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b; done

clean:
	rm -rf build
