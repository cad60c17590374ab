# Two commands for a fresh machine:
#   make run   builds the program and starts it on the sample data in donnee/
#   make test  builds with warnings as errors and runs every test, plainly
#              and under AddressSanitizer + UndefinedBehaviorSanitizer

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run build test test-plain test-sanitize clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	@if [ ! -e donnee ]; then cp -R exemple/donnee donnee && chmod 600 donnee/mdp.txt && echo "donnee/ créé à partir de exemple/donnee"; fi
	./build/boutique

test: test-plain test-sanitize

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBOUTIQUE_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize
