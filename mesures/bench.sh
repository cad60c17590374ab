#!/usr/bin/env bash
# The benchmark (make bench): scripted sessions fed to the real program, to
# the formatting floor and to cat, side by side in one run.
#
#   mesures/bench.sh [BUILD_DIR]      (default: build)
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
# Three programs are timed on the same sessions: boutique; boutique_vfprintf,
# the same program with the floor's output writer, which hands every screen
# to the C library's vfprintf (the formatting floor); and cat writing the
# program's output (the floor of any program writing those bytes).
#
# Each is timed as a whole process, standard output going to /dev/null: the
# clock is read by the shell itself ($EPOCHREALTIME) just before the process
# starts and just after it ends, with nothing else in between; the fresh
# copy of the data files each run starts on is made before. The runs
# alternate between the three programs and the two lengths, so that a busy
# moment of the machine weighs on all alike; each figure is the median of
# BENCH_ESSAIS runs (5 by default).
#
# Reports answers per second, output bytes per second, how many times slower
# the floor is and how many times cat's time the program takes, each against
# its goal: on the sessions of N answers, at most 8 times cat's time, and the
# floor at least 8 times slower than the program; the cost per answer flat
# with the length of the session (the time for 2N answers within 1.6 to 2.4
# times the time for N); and a checkout with the order journal on at most 1.5
# times as long on a journal of 100,000 orders as on one of 10 (median of
# BENCH_ESSAIS_CAISSE runs, 21 by default; each journal is copied and synced
# to the disk before its clock starts); and a checkout beside counters
# running retirer over and over on a journal of 1,000,000 orders
# (BENCH_COMMANDES_COMPTOIR) waiting at most 0.1 s longer than alone; and
# the program's start-up with the journal off, against cat's, at most 1.2
# times the ratio it had before the journal's empreintes.
#
# A figure that misses its goal is reported on a line of its own, "goal
# missed: ...", and the summary at the end says how many did; the times
# depend on how busy the machine is, so the bench still ends with status 0.
# With BENCH_STRICT=1 (make bench STRICT=1) a missed goal makes the status 1.
# Whatever the setting, the status is 1 when a run fails: a session that does
# not end as expected or writes on standard error, a floor build whose output
# differs from the program's, a timed run that ends with a status other than
# 0 (a crash), a checkout that does not record its order.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
programme=$build/boutique
comptoir=$build/boutique-commandes
plancher=$build/boutique_vfprintf
generateur=$build/mesures/generer_session
N=${BENCH_REPONSES:-100000}
ESSAIS=${BENCH_ESSAIS:-5}
# The goals, on the sessions of N answers.
FOIS_CAT_AU_PLUS=8
FOIS_PLANCHER_AU_MOINS=8
# 1: a missed goal makes the status 1; otherwise it is only reported.
STRICT=${BENCH_STRICT:-0}
# The goals missed so far.
manques=0

for f in "$programme" "$comptoir" "$plancher" "$generateur"; do
    [ -x "$f" ] || {
        echo "bench: $f is missing (make bench builds it)" >&2
        exit 2
    }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/boutique-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/modele" "$tmp/run"
"$generateur" donnee "$tmp/modele"
cd "$tmp/run"

donneeFraiche() {
    rm -rf donnee
    cp -R "$tmp/modele" donnee
}

lancer() { "$programme" < "$1" > /dev/null 2>&1; }
lancerPlancher() { "$plancher" < "$1" > /dev/null 2>&1; }
copier() { cat "$1" > /dev/null; }

# The shell's clock in microseconds (its decimal point may be a comma).
microsecondes() { local t=${1/[.,]/}; echo $((10#$t)); }

# chrono COMMANDE...: the wall time of one run, in microseconds, on fresh
# data files. A run that fails ends the bench (the status of the command
# substitution that calls it stops the script, under set -e).
chrono() {
    donneeFraiche
    local t0 t1 s=0
    t0=$EPOCHREALTIME
    "$@" || s=$?
    t1=$EPOCHREALTIME
    if [ "$s" -ne 0 ]; then
        echo "bench: a timed run failed with status $s: $*" >&2
        exit 1
    fi
    echo $(($(microsecondes "$t1") - $(microsecondes "$t0")))
}

# mediane VALEUR...: the middle value (the lower of the two middle ones for
# an even number).
mediane() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

printf '%-12s %8s %12s %9s %9s %8s %10s %9s %8s %7s\n' \
    session answers "out bytes" "time s" "floor s" "cat s" "answers/s" "out MB/s" "x floor" "x cat"

declare -A reponses octets temps tempsPlancher tempsCat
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
    for ((i = 0; i < ESSAIS; i++)); do
        for n in $tailles; do
            temps[$n]+=" $(chrono lancer "$tmp/$session-$n.txt")"
            tempsPlancher[$n]+=" $(chrono lancerPlancher "$tmp/$session-$n.txt")"
            tempsCat[$n]+=" $(chrono copier "$tmp/sortie-$n")"
        done
    done
    for n in $tailles; do
        rm -f "$tmp/sortie-$n"
        # shellcheck disable=SC2086 # the runs' times, one word each
        temps[$n]=$(mediane ${temps[$n]})
        # shellcheck disable=SC2086
        tempsPlancher[$n]=$(mediane ${tempsPlancher[$n]})
        # shellcheck disable=SC2086
        tempsCat[$n]=$(mediane ${tempsCat[$n]})
        if ! awk -v s="$session" -v r="${reponses[$n]}" -v o="${octets[$n]}" -v t="${temps[$n]}" \
            -v p="${tempsPlancher[$n]}" -v c="${tempsCat[$n]}" -v verifier=$((n == N)) \
            -v cat_max=$FOIS_CAT_AU_PLUS -v plancher_min=$FOIS_PLANCHER_AU_MOINS 'BEGIN {
            printf "%-12s %8d %12d %9.3f %9.3f %8.3f %10.0f %9.1f %8.2f %7.1f\n",
                s, r, o, t / 1e6, p / 1e6, c / 1e6, r / (t / 1e6), o / t, p / t, t / c
            ok = 1
            if (verifier && t / c > cat_max) {
                printf "  goal missed: the %s session takes more than %d times as long as cat (%.1f)\n",
                    s, cat_max, t / c
                ok = 0
            }
            if (verifier && p / t < plancher_min) {
                printf "  goal missed: the floor is less than %d times slower than the program on the %s session (%.2f)\n",
                    plancher_min, s, p / t
                ok = 0
            }
            exit !ok
        }'; then
            manques=$((manques + 1))
        fi
    done
    if ! awk -v a="${temps[$N]}" -v b="${temps[$((2 * N))]}" -v ra="${reponses[$N]}" \
        -v rb="${reponses[$((2 * N))]}" 'BEGIN {
        r = b / a
        u = (b / rb) / (a / ra)
        ok = r >= 1.6 && r <= 2.4
        printf "  growth: %d answers take %.2f times as long as %d (cost per answer x%.2f): %s\n",
            rb, r, ra, u, ok ? "flat" : "NOT FLAT"
        if (!ok)
            printf "  goal missed: the cost per answer is not flat (%.2f, not within 1.6 to 2.4)\n", r
        exit !ok
    }'; then manques=$((manques + 1)); fi
done

# The checkout with the order journal on: one short client session (a line,
# then the checkout, which appends its order) on a journal of 10 orders and
# on one of COMMANDES_GRAND, side by side; each run starts from a fresh copy
# of its journal, made before the clock starts. The next number is read back
# from the journal's end, so the checkout's cost must not grow with the
# journal: at most 1.5 times as long with the large one.
# Each line ends with an empreinte, as the programs write them (a writer
# reads back only the last one: these need not chain).
EMPREINTE=$(printf '%064d' 0)
COMMANDES_PETIT=10
COMMANDES_GRAND=${BENCH_COMMANDES:-100000}
ESSAIS_CAISSE=${BENCH_ESSAIS_CAISSE:-21}
client=$(awk 'NR == 1 { print $1 }' "$tmp/modele/client.txt")
article=$(awk 'NR == 1 { print $1 }' "$tmp/modele/articles.txt")
printf '2\n%s\n0\n1000\n1000\n3\n%s\n1\n9\n' "$client" "$article" > "$tmp/caisse.txt"
for n in $COMMANDES_PETIT $COMMANDES_GRAND; do
    awk -v n="$n" -v c="$client" -v r="$article" -v e="$EMPREINTE" 'BEGIN {
        for (i = 1; i <= n; i++) {
            printf "commande\t%d\t2026-12-25T11:02:03+01:00\t%s\t1\t1.50\t0.00\t1.50\t%s\n", i, c, e
            printf "ligne\t%d\t%s\t1\t1.50\t1.50\t%s\n", i, r, e
        }
    }' > "$tmp/commandes-$n.txt"
done
caisse() {
    cp "$tmp/commandes-$1.txt" donnee/commandes.txt
    # The copy goes to the disk first: the checkout's own sync is timed, not
    # the copy's.
    sync donnee/commandes.txt donnee/client.txt
    local t0 t1
    t0=$EPOCHREALTIME
    "$programme" < "$tmp/caisse.txt" > "$tmp/sortie-caisse" 2>&1
    t1=$EPOCHREALTIME
    if ! grep -q "^Commande n° $(($1 + 1)) enregistrée" "$tmp/sortie-caisse"; then
        echo "bench: the checkout on a journal of $1 orders did not record order $(($1 + 1))" >&2
        exit 1
    fi
    echo $(($(microsecondes "$t1") - $(microsecondes "$t0")))
}
declare -A tempsCaisse
for ((i = 0; i < ESSAIS_CAISSE; i++)); do
    for n in $COMMANDES_PETIT $COMMANDES_GRAND; do
        donneeFraiche
        tempsCaisse[$n]+=" $(caisse "$n")"
    done
done
# shellcheck disable=SC2086
petit=$(mediane ${tempsCaisse[$COMMANDES_PETIT]})
# shellcheck disable=SC2086
grand=$(mediane ${tempsCaisse[$COMMANDES_GRAND]})
if ! awk -v p="$petit" -v g="$grand" -v np=$COMMANDES_PETIT -v ng="$COMMANDES_GRAND" 'BEGIN {
    r = g / p
    ok = r <= 1.5
    printf "checkout with the journal on: %d orders %.2f ms, %d orders %.2f ms (x%.2f): %s\n",
        np, p / 1e3, ng, g / 1e3, r, ok ? "flat" : "GROWS"
    if (!ok)
        printf "  goal missed: the checkout takes more than 1.5 times as long on %d orders (%.2f)\n",
            ng, r
    exit !ok
}'; then manques=$((manques + 1)); fi

# A kiosk beside a counter on a journal of COMMANDES_COMPTOIR orders: the
# counter's retirer reads the whole journal without the save lock, then
# under it only what was appended since, so no checkout waits for it long.
# Checkouts are timed one after the other while counters run retirer over
# and over beside them; the goal: no checkout takes more than 0.1 s longer
# than the median checkout alone on the same journal.
COMMANDES_COMPTOIR=${BENCH_COMMANDES_COMPTOIR:-1000000}
awk -v n="$COMMANDES_COMPTOIR" -v c="$client" -v r="$article" -v e="$EMPREINTE" 'BEGIN {
    for (i = 1; i <= n; i++) {
        printf "commande\t%d\t2026-12-25T11:02:03+01:00\t%s\t1\t1.50\t0.00\t1.50\t0.15\t%s\n", i, c, e
        printf "ligne\t%d\t%s\t1\t1.50\t1.50\t%s\n", i, r, e
    }
}' > "$tmp/commandes-comptoir.txt"
donneeFraiche
cp "$tmp/commandes-comptoir.txt" donnee/commandes.txt
sync donnee/commandes.txt
caisseSeule() {
    local t0 t1
    t0=$EPOCHREALTIME
    "$programme" < "$tmp/caisse.txt" > /dev/null 2>&1
    t1=$EPOCHREALTIME
    echo $(($(microsecondes "$t1") - $(microsecondes "$t0")))
}
seules=""
for ((i = 0; i < ESSAIS_CAISSE; i++)); do
    seules+=" $(caisseSeule)"
done
# shellcheck disable=SC2086
seule=$(mediane $seules)
# The counters, for as long as the checkouts run: each retirer of the last
# order, recorded once then refused, reads the whole journal each time.
touch "$tmp/comptoirs-en-marche"
for c in 1 2; do
    (while [ -e "$tmp/comptoirs-en-marche" ]; do
        "$comptoir" retirer "$COMMANDES_COMPTOIR" > /dev/null 2>&1 || true
    done) &
done
# Checkouts one after the other for DUREE_COMPTOIR seconds, long enough
# for each counter to run retirer several times over the whole journal.
DUREE_COMPTOIR=${BENCH_DUREE_COMPTOIR:-6}
pire=0
caisses=0
fin=$(($(microsecondes "$EPOCHREALTIME") + DUREE_COMPTOIR * 1000000))
while [ "$(microsecondes "$EPOCHREALTIME")" -lt "$fin" ]; do
    t=$(caisseSeule)
    [ "$t" -gt "$pire" ] && pire=$t
    caisses=$((caisses + 1))
done
rm -f "$tmp/comptoirs-en-marche"
wait
if ! awk -v s="$seule" -v p="$pire" -v n="$COMMANDES_COMPTOIR" -v k="$caisses" 'BEGIN {
    attente = (p - s) / 1e3
    ok = attente <= 100
    printf "checkout beside counters on %d orders: alone %.2f ms, slowest of %d beside them %.2f ms (waited at most %.1f ms): %s\n",
        n, s / 1e3, k, p / 1e3, attente, ok ? "ok" : "WAITS"
    if (!ok)
        printf "  goal missed: a checkout waited more than 0.1 s for a counter (%.1f ms)\n", attente
    exit !ok
}'; then manques=$((manques + 1)); fi

# The program's start-up, the journal off: boutique started on the sample
# data and ended at once by the end of its input, against cat /dev/null,
# each BENCH_DEMARRAGES (200) times in a row per run, the runs alternating
# (the median of BENCH_ESSAIS). Nettle's SHA-256 is linked statically and
# used only with the journal on: the goal is the ratio measured before it
# came in (0.78 on a 15-core machine, docs/performance.md), times 1.2.
DEMARRAGES=${BENCH_DEMARRAGES:-200}
donneeFraiche
rm -f donnee/commandes.txt
demarrages() {
    local t0 t1 i
    t0=$EPOCHREALTIME
    for ((i = 0; i < DEMARRAGES; i++)); do
        "$@" < /dev/null > /dev/null 2>&1
    done
    t1=$EPOCHREALTIME
    echo $(($(microsecondes "$t1") - $(microsecondes "$t0")))
}
tempsProgramme=""
tempsCat=""
for ((i = 0; i < ESSAIS; i++)); do
    tempsProgramme+=" $(demarrages "$programme")"
    tempsCat+=" $(demarrages cat /dev/null)"
done
# shellcheck disable=SC2086
demarrageProgramme=$(mediane $tempsProgramme)
# shellcheck disable=SC2086
demarrageCat=$(mediane $tempsCat)
if ! awk -v p="$demarrageProgramme" -v c="$demarrageCat" -v n="$DEMARRAGES" 'BEGIN {
    r = p / c
    ok = r <= 0.78 * 1.2
    printf "start-up, the journal off: boutique %.3f ms, cat %.3f ms (x%.2f): %s\n",
        p / n / 1e3, c / n / 1e3, r, ok ? "ok" : "SLOWER"
    if (!ok)
        printf "  goal missed: the start-up takes more than 1.2 times its ratio to cat before the empreintes (x%.2f, goal x%.2f)\n",
            r, 0.78 * 1.2
    exit !ok
}'; then manques=$((manques + 1)); fi

if [ "$manques" -eq 0 ]; then
    echo "bench: every goal met"
elif [ "$STRICT" = 1 ]; then
    echo "bench: $manques goal(s) missed (BENCH_STRICT=1: status 1)"
    exit 1
else
    echo "bench: $manques goal(s) missed (reported only; BENCH_STRICT=1 or make bench STRICT=1 makes it status 1)"
fi
exit 0
