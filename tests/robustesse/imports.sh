#!/usr/bin/env bash
# The program writes its screens itself: its binary imports none of printf,
# vprintf, puts and putchar (nor their checked or unlocked forms) and does not
# even refer to `stdout`, so no stdio function writes a screen; it needs no
# shared library but the C library and libm. Nettle's SHA-256, the one
# library beyond them, is linked into both programs statically: it is in
# their code, and libnettle is no shared library they need. The formatting floor
# (boutique_vfprintf, built with src/entree/ecriture_plancher.cpp) is checked
# too, the other way round, to show that the check sees the imports.
#
#   tests/robustesse/imports.sh BOUTIQUE BOUTIQUE_VFPRINTF BOUTIQUE_COMMANDES
set -euo pipefail

programme=$1
plancher=$2
comptoir=$3

# The dynamic symbols a binary uses: the functions it imports, and the data
# it takes from the C library (stdout lands in the binary by a copy).
importes() { nm -D "$1" | awk '$(NF-1) == "U" || $NF ~ /^std(out|err|in)@/ {print $NF}' | sed 's/@.*//'; }

interdits='^(printf|vprintf|puts|putchar|putchar_unlocked|__printf_chk|__vprintf_chk|stdout)$'

statut=0
trouves=$(importes "$programme" | { grep -E "$interdits" || true; } | tr '\n' ' ')
if [ -n "$trouves" ]; then
    echo "imports: $programme imports $trouves" >&2
    statut=1
fi

bibliotheques=$(readelf -d "$programme" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for b in $bibliotheques; do
    case "$b" in
    libc.so.* | libm.so.*) ;;
    # The sanitizer build needs its runtimes.
    libasan.so.* | libubsan.so.* | libstdc++.so.* | libgcc_s.so.*)
        if ! readelf -d "$programme" | grep -q 'libasan'; then
            echo "imports: $programme needs $b" >&2
            statut=1
        fi ;;
    *) echo "imports: $programme needs $b" >&2; statut=1 ;;
    esac
done

# Nettle, linked in: its SHA-256 is defined in each program's own code.
for p in "$programme" "$comptoir"; do
    if ! nm "$p" | grep -E ' T nettle_sha256_digest$' > /dev/null; then
        echo "imports: $p does not hold Nettle's SHA-256 in its code" >&2
        statut=1
    fi
    if readelf -d "$p" | grep -q 'NEEDED.*libnettle'; then
        echo "imports: $p needs libnettle as a shared library" >&2
        statut=1
    fi
done
bibliothequesComptoir=$(readelf -d "$comptoir" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for b in $bibliothequesComptoir; do
    case "$b" in
    libc.so.* | libm.so.*) ;;
    libasan.so.* | libubsan.so.* | libstdc++.so.* | libgcc_s.so.*)
        if ! readelf -d "$comptoir" | grep -q 'libasan'; then
            echo "imports: $comptoir needs $b" >&2
            statut=1
        fi ;;
    *) echo "imports: $comptoir needs $b" >&2; statut=1 ;;
    esac
done

duPlancher=$(importes "$plancher")
if ! grep -qx vfprintf <<<"$duPlancher" || ! grep -qx stdout <<<"$duPlancher"; then
    echo "imports: the floor build $plancher should import vfprintf and stdout" >&2
    statut=1
fi
[ "$statut" = 0 ] && echo "imports: no printf, vprintf, puts, putchar, stdout; needs only: $bibliotheques; Nettle linked in statically"
exit $statut
