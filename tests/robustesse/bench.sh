#!/usr/bin/env bash
# The benchmark (make bench): scripted sessions fed to the real program, to
# the formatting floor and to cat, side by side in one run.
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
# BENCH_ESSAIS runs (5 by default), standard output going to /dev/null. Three
# programs are timed on the same sessions: boutique; boutique_vfprintf, the
# same program built with BOUTIQUE_SORTIE_VFPRINTF, whose output function
# hands every screen to the C library's vfprintf (the formatting floor); and
# cat writing the program's output (the floor of any program writing those
# bytes).
#
# Reports answers per second, output bytes per second, the speed-up over the
# floor build and the ratio to cat. Exit status 1 when the floor build's
# output differs from the program's, when the client session is less than 3
# times as fast as through the floor build, or when the cost per answer grows
# with the length of the session: the time for 2N answers must stay within
# 1.6 to 2.4 times the time for N.
set -euo pipefail

racine=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
programme=$build/boutique
plancher=$build/boutique_vfprintf
generateur=$build/tests/robustesse/generer_session
N=${BENCH_REPONSES:-100000}
ESSAIS=${BENCH_ESSAIS:-5}

for f in "$programme" "$plancher" "$generateur"; do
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
lancerPlancher() { "$plancher" < "$1" > /dev/null 2>&1; }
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

printf '%-12s %8s %12s %9s %9s %8s %10s %9s %8s %7s\n' \
    session answers "out bytes" "time s" "floor s" "cat s" "answers/s" "out MB/s" "x floor" "x cat"

declare -A reponses octets temps tempsPlancher tempsCat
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
        donneeFraiche
        "$plancher" < "$entree" > "$tmp/plancher-$n" 2> "$tmp/erreur-plancher"
        if ! cmp -s "$tmp/sortie-$n" "$tmp/plancher-$n" || [ -s "$tmp/erreur-plancher" ]; then
            echo "bench: the floor build's output differs on the $session session of $n answers" >&2
            cmp "$tmp/sortie-$n" "$tmp/plancher-$n" >&2 || true
            exit 1
        fi
        rm -f "$tmp/plancher-$n"
        octets[$n]=$(wc -c < "$tmp/sortie-$n")
        temps[$n]=""
        tempsPlancher[$n]=""
        tempsCat[$n]=""
    done
    # The runs alternate, so that a busy moment of the machine weighs on all
    # alike; each keeps its best time.
    for ((i = 0; i < ESSAIS; i++)); do
        for n in $tailles; do
            temps[$n]=$(min "${temps[$n]}" "$(chrono lancer "$tmp/$session-$n.txt")")
            tempsPlancher[$n]=$(min "${tempsPlancher[$n]}" "$(chrono lancerPlancher "$tmp/$session-$n.txt")")
            tempsCat[$n]=$(min "${tempsCat[$n]}" "$(chrono copier "$tmp/sortie-$n")")
        done
    done
    for n in $tailles; do
        rm -f "$tmp/sortie-$n"
        if ! awk -v s="$session" -v r="${reponses[$n]}" -v o="${octets[$n]}" -v t="${temps[$n]}" \
            -v p="${tempsPlancher[$n]}" -v c="${tempsCat[$n]}" 'BEGIN {
            printf "%-12s %8d %12d %9.3f %9.3f %8.3f %10.0f %9.1f %8.2f %7.1f\n",
                s, r, o, t / 1e9, p / 1e9, c / 1e9, r / (t / 1e9), o / (t / 1e9) / 1e6, p / t, t / c
            exit s == "client" && p / t < 3
        }'; then
            echo "  the client session is less than 3 times as fast as through the floor build" >&2
            statut=1
        fi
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
