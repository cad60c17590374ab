# Two commands for a fresh machine:
#   make run   builds the program and starts it on the sample data in donnee/
#   make test  builds with warnings as errors and runs every test, plainly
#              and under AddressSanitizer + UndefinedBehaviorSanitizer
#
# Each command has a build folder of its own, and each configure states every
# choice it depends on, so that no cached setting passes from one to another:
#   build/           make build, run, bench, memoire, montants: optimised,
#                    the two programs, boutique and boutique-commandes (and
#                    the measuring tools when make bench, memoire or
#                    montants asks for them), warnings shown but never
#                    errors (a shop's build);
#   build-test/      make test, plain half: warnings are errors, every test;
#   build-sanitize/  make test, sanitizer half (also used by make fuzz);
#   build-fuzz/      make fuzz: clang with libFuzzer.
# make clean removes them all.
# The folders may be moved (make build BUILD=/tmp/b) and CMAKE_OPTIONS adds
# options to every configure, as shell words (make build CMAKE_OPTIONS=-DX=1).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BUILD_TEST ?= build-test
BUILD_SANITIZE ?= build-sanitize
BUILD_ODR ?= build-odr
CMAKE_OPTIONS ?=

OPTIONS_BUILD = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOUTIQUE_WERROR=OFF -DBOUTIQUE_TESTS=OFF \
                -DBOUTIQUE_SANITIZE=OFF
OPTIONS_TEST = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOUTIQUE_WERROR=ON -DBOUTIQUE_TESTS=ON \
               -DBOUTIQUE_SANITIZE=OFF
# Link-time optimisation, so that the linker sees every file of src/ at
# once and a name defined two ways is an error (-Wodr).
OPTIONS_ODR = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOUTIQUE_WERROR=ON -DBOUTIQUE_TESTS=OFF \
              -DBOUTIQUE_SANITIZE=OFF "-DCMAKE_CXX_FLAGS=-flto=auto -Wodr" \
              "-DCMAKE_EXE_LINKER_FLAGS=-flto=auto -Wodr -Werror"
OPTIONS_SANITIZE = -DCMAKE_BUILD_TYPE=Debug -DBOUTIQUE_WERROR=ON -DBOUTIQUE_TESTS=ON \
                   -DBOUTIQUE_SANITIZE=ON

.PHONY: run build test test-odr test-plain test-sanitize clean paquet

# make paquet: the Debian binary package, build-paquet/boutique_<version>_<arch>.deb
# (optimised, the tests left out), its files owned by root whoever builds it.
# Its Maintainer field is MAINTENEUR's: a shop or a distributor puts its own
# name and address there (make paquet MAINTENEUR="La Boutique <contact@example.fr>").
BUILD_PAQUET ?= build-paquet
MAINTENEUR ?= Mainteneur de la boutique <mainteneur@boutique.invalid>
OPTIONS_PAQUET = -DCMAKE_BUILD_TYPE=Release -DBOUTIQUE_WERROR=OFF -DBOUTIQUE_TESTS=OFF \
                 -DBOUTIQUE_SANITIZE=OFF "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now"
paquet:
	cmake -S . -B "$(BUILD_PAQUET)" $(OPTIONS_PAQUET) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD_PAQUET)" -j $(JOBS)
	paquet/construire.sh "$(BUILD_PAQUET)" "$(MAINTENEUR)"

build:
	cmake -S . -B "$(BUILD)" $(OPTIONS_BUILD) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD)" -j $(JOBS)

run: build
	@if [ ! -e donnee ]; then cp -R exemple/donnee donnee && chmod 600 donnee/mdp.txt && echo "donnee/ créé à partir de exemple/donnee"; fi
	"$(BUILD)/boutique"

# The tests need GoogleTest: without it the configure stops and says so.
test: test-odr test-plain test-sanitize

# The programs, and every file of src/ in one, linked with -flto -Wodr
# -Werror: no type or function name may stand for two things.
test-odr:
	cmake -S . -B "$(BUILD_ODR)" $(OPTIONS_ODR) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD_ODR)" -j $(JOBS) --target boutique boutique-commandes boutique_odr

# Each GoogleTest test is a CTest test of its own (docs/tests.md says how to
# run one); after the run, each skipped test is named with its reason.
# The run's record (relative to the build folder): its own file, since the
# log that ctest keeps is rewritten by the ctest that a test starts.
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS) --output-junit Testing/resultats.xml
SAUTS = awk -f tests/sauts.awk

test-plain:
	cmake -S . -B "$(BUILD_TEST)" $(OPTIONS_TEST) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD_TEST)" -j $(JOBS)
	$(CTEST) --test-dir "$(BUILD_TEST)"; statut=$$?; \
	  $(SAUTS) "$(BUILD_TEST)/Testing/resultats.xml"; exit $$statut

test-sanitize:
	cmake -S . -B "$(BUILD_SANITIZE)" $(OPTIONS_SANITIZE) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD_SANITIZE)" -j $(JOBS)
	$(CTEST) --test-dir "$(BUILD_SANITIZE)"; statut=$$?; \
	  $(SAUTS) "$(BUILD_SANITIZE)/Testing/resultats.xml"; exit $$statut

clean:
	rm -rf "$(BUILD)" "$(BUILD_TEST)" "$(BUILD_SANITIZE)" "$(BUILD_ODR)" "$(BUILD_PAQUET)" build-fuzz

# make bench: scripted sessions of 100,000 and 200,000 answers timed side by
# side through the optimised program, the formatting floor (the same program
# with every screen by vfprintf) and cat, each a whole process, the median of
# 5 runs; answers/s, output bytes/s, how many times slower the floor is (goal:
# at least 8), the ratio to cat (goal: at most 8), and whether the cost per
# answer grows with the session's length; then a checkout with the order
# journal on, on a journal of 10 orders and of 100,000 side by side (goal: at
# most 1.5 times as long), and the start-up with the journal off against
# cat's. A measurement reports: a figure that misses its
# goal says "goal missed: ...", and the status is still 0, since the times
# follow how busy the machine is. The status is 1 when the build or a run
# fails (a wrong output, a crash), or, with STRICT=1 (or BENCH_STRICT=1 in
# the environment), when a goal is missed. The measuring tools are in
# mesures/; make build makes none of them.
.PHONY: bench
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target boutique_vfprintf generer_session
	$(if $(STRICT),BENCH_STRICT=$(STRICT)) mesures/bench.sh $(BUILD)

# make memoire: the optimised program under valgrind on long scripted
# sessions: no heap allocation, no memory error (a few seconds: 4 to 6 s on
# a 15-core machine, the build aside).
.PHONY: memoire
memoire: build
	cmake --build $(BUILD) -j $(JOBS) --target generer_session
	mesures/memoire.sh $(BUILD)

# make montants: the amount formatting compared with snprintf("%.2f") on every
# one of the 2^32 float bit patterns and on the complete test sets, on every
# core (a few minutes).
.PHONY: montants
montants: build
	cmake --build $(BUILD) -j $(JOBS) --target montants_complets
	$(BUILD)/mesures/montants_complets --fils $(JOBS)

# make panne: the power-cut replay of make test with every crash state the
# model allows at each point, the sample's bound lifted (PANNE_TOUS=1), on
# the plain test build.
.PHONY: panne
panne:
	cmake -S . -B "$(BUILD_TEST)" $(OPTIONS_TEST) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD_TEST)" -j $(JOBS) --target tests_panne boutique boutique-commandes enregistreur
	PANNE_TOUS=1 $(CTEST) --test-dir "$(BUILD_TEST)" -R '^panne\.'

# make fuzz: the three fuzz targets (the console, the data files, the order
# journal's reader) under clang's libFuzzer (with ASan + UBSan),
# FUZZ_SECONDS seconds each, then the stress run of the whole program for as
# long against the sanitizer build, then as long of concurrent sessions on one
# donnee/ with the order journal on. Installs clang and its fuzzing runtime when they are missing, as
# the Debian packages clang and libclang-rt-dev, which follow the
# distribution's default clang. Findings land in build-fuzz/trouvailles/.
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 4096
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
FUZZ_SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
.PHONY: fuzz fuzz-outils
fuzz-outils:
	@essai=$$(mktemp); \
	if ! printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' \
	     | clang++ -x c++ -fsanitize=fuzzer - -o $$essai >/dev/null 2>&1; then \
	  $(FUZZ_SUDO) apt-get update && \
	  $(FUZZ_SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y clang libclang-rt-dev; \
	fi; rm -f $$essai

fuzz: fuzz-outils
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DBOUTIQUE_FUZZ=ON -DBOUTIQUE_TESTS=OFF -DBOUTIQUE_WERROR=OFF "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build build-fuzz -j $(JOBS) --target console_fuzz fichiers_fuzz journal_fuzz stress concurrence
	cmake -S . -B "$(BUILD_SANITIZE)" $(OPTIONS_SANITIZE) $(CMAKE_OPTIONS)
	cmake --build "$(BUILD_SANITIZE)" -j $(JOBS) --target boutique boutique-commandes
	mkdir -p build-fuzz/trouvailles build-fuzz/corpus/console build-fuzz/corpus/fichiers \
	  build-fuzz/corpus/journal
	for cible in console fichiers journal; do \
	  build-fuzz/tests/fuzz/$${cible}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -max_len=$(FUZZ_MAX_LEN) -rss_limit_mb=4096 -print_final_stats=1 \
	    "-artifact_prefix=$(CURDIR)/build-fuzz/trouvailles/$${cible}-" \
	    "$(CURDIR)/build-fuzz/corpus/$${cible}" "$(CURDIR)/tests/fuzz/corpus/$${cible}" || exit 1; \
	done
	cd build-fuzz/trouvailles && ../tests/fuzz/stress "$(abspath $(BUILD_SANITIZE))/boutique" \
	  --graine $$(date +%s) --duree $(FUZZ_SECONDS) --corpus "$(CURDIR)/tests/fuzz/corpus/stress"
	build-fuzz/tests/sessions/concurrence "$(abspath $(BUILD_SANITIZE))/boutique" \
	  --comptoir "$(abspath $(BUILD_SANITIZE))/boutique-commandes" \
	  --graine $$(date +%s) --processus 12 --sessions 60 --duree $(FUZZ_SECONDS)
