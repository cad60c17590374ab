#!/usr/bin/env bash
# Memory check (make memoire): the program makes no heap allocation of its
# own (the tables, the cart and the buffers are fixed storage). Not part of
# the test command: it runs under valgrind and takes a few seconds (4 to 6 s
# on a 15-core machine, the build aside).
#
#   mesures/memoire.sh [BUILD_DIR]     (default: build; make memoire builds
#                                       what it needs)
#
# Long scripted sessions from generer_session (MEMOIRE_REPONSES answers each,
# 20000 by default): a client session (cart filled to 100 lines, recaps,
# changes, removals, resets, checkout) and a manager session (the catalogue
# listed over and over, then quit, which rewrites both files). For each:
#   - valgrind memcheck counts every heap allocation of the whole process,
#     the C and C++ runtimes included, and, from its allocation tree, those
#     made while main is on the stack: what the program's code asked for,
#     directly or through a library call. The goal is zero; any is listed by
#     the function that made it. Memory errors are reported as well;
#   - valgrind massif gives the peak of the heap and of the stack;
#   - the peak resident size of a plain run (/usr/bin/time), when available.
# Before that, the allocation functions the binary imports are listed (none
# is expected) with its static storage.
# Exit status 1 when the program's code made an allocation or valgrind found
# a memory error.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
programme=$build/boutique
generateur=$build/mesures/generer_session
REPONSES=${MEMOIRE_REPONSES:-20000}

command -v valgrind >/dev/null || { echo "memoire: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
for f in "$programme" "$generateur"; do
    [ -x "$f" ] || { echo "memoire: $f is missing (make memoire builds it)" >&2; exit 2; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/boutique-memoire-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/modele" "$tmp/run"
"$generateur" donnee "$tmp/modele"
cd "$tmp/run"

donneeFraiche() {
    rm -rf donnee
    cp -R "$tmp/modele" donnee
}

echo "binary: $programme"
importees=$(nm -D --undefined-only "$programme" | awk '{print $NF}' | sed 's/@.*//' |
    grep -E '^(malloc|calloc|realloc|reallocarray|free|aligned_alloc|posix_memalign|memalign|valloc|pvalloc|strdup|strndup|asprintf|vasprintf|getline|getdelim|open_memstream|_Zn[wa].*|_Zd[la].*)$' | tr '\n' ' ' | sed 's/ $//' || true)
echo "  allocation functions imported: ${importees:-none}"
if command -v size >/dev/null; then
    size -A "$programme" | awk '$1 == ".data" || $1 == ".bss" { printf "  static storage %s: %d bytes\n", $1, $2 }'
fi
echo

statut=0
for session in client responsable; do
    entree="$tmp/$session.txt"
    reponses=$("$generateur" "$session" "$REPONSES" 2>&1 >"$entree" | awk '{print $2}')

    donneeFraiche
    valgrind --tool=memcheck --xtree-memory=full --xtree-memory-file="$tmp/arbre.kcg" \
        --log-file="$tmp/memcheck.txt" "$programme" < "$entree" > /dev/null 2>&1
    allocations=$(sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$tmp/memcheck.txt" | tr -d ,)
    erreurs=$(sed -n 's/.*ERROR SUMMARY: \([0-9,]*\) errors.*/\1/p' "$tmp/memcheck.txt" | tr -d ,)
    # Inclusive counts by function; the 4th figure is totBk, the blocks allocated.
    parFonction=$(callgrind_annotate --inclusive=yes "$tmp/arbre.kcg" 2>/dev/null |
        sed 's/([^)]*)//g' | awk 'NF == 7 && $7 ~ /:/ && $4 ~ /^[0-9,]+$/ { gsub(",", "", $4); print $4, $7 }')
    sousMain=$(echo "$parFonction" | awk '$2 ~ /:main$/ { n = $1 } END { print n + 0 }')

    donneeFraiche
    valgrind --tool=massif --stacks=yes --massif-out-file="$tmp/massif.out" \
        "$programme" < "$entree" > /dev/null 2>&1
    read -r tas pile < <(awk -F= '
        $1 == "mem_heap_B" && $2 > h { h = $2 }
        $1 == "mem_stacks_B" && $2 > s { s = $2 }
        END { print h + 0, s + 0 }' "$tmp/massif.out")

    rss="n/a"
    if [ -x /usr/bin/time ]; then
        donneeFraiche
        /usr/bin/time -f %M -o "$tmp/rss" "$programme" < "$entree" > /dev/null 2>&1
        rss="$(cat "$tmp/rss") KiB"
    fi

    echo "$session session, $reponses answers:"
    echo "  heap allocations, whole process (runtimes included): $allocations"
    echo "  heap allocations while the program's code runs (under main): $sousMain"
    echo "  memory errors (memcheck): $erreurs"
    echo "  peak heap: $tas bytes; peak stack: $pile bytes (massif)"
    echo "  peak resident size: $rss"
    if [ "$sousMain" != 0 ]; then
        echo "  allocating functions (inclusive blocks):"
        echo "$parFonction" | sort -rn | head -15 | sed 's/^/    /'
        statut=1
    fi
    if [ "$erreurs" != 0 ]; then
        sed 's/^/    /' "$tmp/memcheck.txt" | tail -40
        statut=1
    fi
done
exit $statut
