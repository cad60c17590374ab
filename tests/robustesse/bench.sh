#!/usr/bin/env bash
# The benchmark (make bench): scripted sessions fed to the real program.
#
#   tests/robustesse/bench.sh [BUILD_DIR]      (default: build)
#
# Two sessions, each generated at N and at 2N answers (N = BENCH_REPONSES,
# 100000 by default) by generer_session, on a catalogue of 100 articles and
# 100 clients:
#   client       fills a cart to its 100 lines, shows the recap of the full
#                cart, lists the catalogue, changes quantities, removes lines
#                (each removal shows the recap), empties the cart, ..., then
#                the checkout;
#   responsable  logs in and lists the catalogue of 100 articles over and over,
#                with an article, a client and the client list now and then.
# Each run starts on fresh copies of the data files; its time is the best of
# BENCH_ESSAIS runs (5 by default), standard output going to /dev/null. The
# floor is `cat` writing the same output to /dev/null.
#
# Reports answers per second, output bytes per second and the ratio to cat,
# and checks that the cost per answer does not grow with the length of the
# session: the time for 2N answers must stay within 1.6 to 2.4 times the
# time for N (exit status 1 otherwise).
set -euo pipefail

racine=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
programme=$build/boutique
generateur=$build/tests/robustesse/generer_session
N=${BENCH_REPONSES:-100000}
ESSAIS=${BENCH_ESSAIS:-5}

for f in "$programme" "$generateur"; do
    [ -x "$f" ] || { echo "bench: $f is missing (build first: make build)" >&2; exit 2; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/boutique-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/modele" "$tmp/run"
"$generateur" donnee "$tmp/modele"
cd "$tmp/run"

maintenant() { date +%s%N; }

donneeFraiche() {
    rm -rf donnee
    cp -R "$tmp/modele" donnee
}

lancer() { "$programme" < "$1" > /dev/null 2>&1; }
copier() { cat "$1" > /dev/null; }

# chrono COMMANDE...: the wall time of one run, in ns, on fresh data files.
chrono() {
    local t0 t1
    donneeFraiche
    t0=$(maintenant)
    "$@"
    t1=$(maintenant)
    echo $((t1 - t0))
}

min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

printf '%-12s %9s %12s %9s %11s %9s %9s %7s\n' \
    session answers "out bytes" "time s" "answers/s" "out MB/s" "cat MB/s" "x cat"

declare -A reponses octets temps tempsCat
statut=0
for session in client responsable; do
    tailles="$N $((2 * N))"
    for n in $tailles; do
        entree="$tmp/$session-$n.txt"
        reponses[$n]=$("$generateur" "$session" "$n" 2>&1 >"$entree" | awk '{print $2}')
        donneeFraiche
        "$programme" < "$entree" > "$tmp/sortie-$n" 2> "$tmp/erreur"
        if [ "$(tail -c 12 "$tmp/sortie-$n")" != "Au revoir !" ] || [ -s "$tmp/erreur" ]; then
            echo "bench: the $session session of $n answers did not end as expected" >&2
            tail -c 300 "$tmp/sortie-$n" >&2; cat "$tmp/erreur" >&2
            exit 1
        fi
        octets[$n]=$(wc -c < "$tmp/sortie-$n")
        temps[$n]=""
        tempsCat[$n]=""
    done
    # The runs of both lengths alternate, so that a busy moment of the
    # machine weighs on both alike; each keeps its best time.
    for ((i = 0; i < ESSAIS; i++)); do
        for n in $tailles; do
            temps[$n]=$(min "${temps[$n]}" "$(chrono lancer "$tmp/$session-$n.txt")")
            tempsCat[$n]=$(min "${tempsCat[$n]}" "$(chrono copier "$tmp/sortie-$n")")
        done
    done
    for n in $tailles; do
        rm -f "$tmp/sortie-$n"
        awk -v s="$session" -v r="${reponses[$n]}" -v o="${octets[$n]}" -v t="${temps[$n]}" \
            -v c="${tempsCat[$n]}" 'BEGIN {
            printf "%-12s %9d %12d %9.3f %11.0f %9.1f %9.1f %7.1f\n",
                s, r, o, t / 1e9, r / (t / 1e9), o / (t / 1e9) / 1e6, o / (c / 1e9) / 1e6, t / c
        }'
    done
    if ! awk -v a="${temps[$N]}" -v b="${temps[$((2 * N))]}" -v ra="${reponses[$N]}" \
        -v rb="${reponses[$((2 * N))]}" -v s="$session" 'BEGIN {
        r = b / a
        u = (b / rb) / (a / ra)
        ok = r >= 1.6 && r <= 2.4
        printf "  growth: %d answers take %.2f times as long as %d (cost per answer x%.2f): %s\n",
            rb, r, ra, u, ok ? "flat" : "NOT FLAT"
        exit !ok
    }'; then statut=1; fi
done
exit $statut
