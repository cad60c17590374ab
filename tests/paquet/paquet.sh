#!/usr/bin/env bash
# The Debian package, built from this build's programs by paquet/construire.sh
# (as make paquet does), and checked:
#   tests/paquet/paquet.sh construction BUILD SOURCE   builds it (with a well-formed Maintainer)
#   tests/paquet/paquet.sh programmes BUILD SOURCE     unpacks it into a scratch folder (dpkg-deb
#       -x, nothing installed on the machine) and runs the unpacked programs on the unpacked
#       sample data: a client's checkout with the journal on, then the counter's list
#   tests/paquet/paquet.sh lintian BUILD SOURCE        lintian reports no error and no warning
# Status 77: skipped, the reason on standard output (the sanitizer build, whose
# programs need the sanitizer's libraries; lintian missing).
set -euo pipefail

quoi=$1
construction=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$construction/CMakeCache.txt")
paquet="$construction/boutique_${version}_$(dpkg --print-architecture).deb"

if grep -q '^BOUTIQUE_SANITIZE:BOOL=ON' "$construction/CMakeCache.txt"; then
    echo "skipped: the package is built from the plain build's programs, not the sanitizer's"
    exit 77
fi

case "$quoi" in
construction)
    rm -f "$paquet"
    "$source/paquet/construire.sh" "$construction" "Boutique tests <tests@example.org>" > /dev/null
    # Every file owned by root, whoever built it.
    if dpkg-deb -c "$paquet" | awk '$2 != "root/root" { print; f = 1 } END { exit !f }'; then
        echo "paquet: files not owned by root" >&2
        exit 1
    fi
    for f in ./usr/bin/boutique ./usr/bin/boutique-commandes ./usr/bin/boutique-kiosque \
             ./usr/share/doc/boutique/copyright ./usr/share/doc/boutique/changelog.gz \
             ./usr/share/boutique/exemple/donnee/mdp.txt ./usr/share/man/man1/boutique.1.gz \
             ./usr/share/man/fr/man1/boutique.1.gz; do
        if ! dpkg-deb -c "$paquet" | awk -v f="$f" '$6 == f { t = 1 } END { exit !t }'; then
            echo "paquet: $f is not in the package" >&2
            exit 1
        fi
    done
    # Its dependencies are computed: the C library, nothing else.
    depends=$(dpkg-deb -f "$paquet" Depends)
    if ! [[ "$depends" =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]]; then
        echo "paquet: Depends is '$depends'" >&2
        exit 1
    fi
    [ "$(dpkg-deb -f "$paquet" Version)" = "$version" ]
    echo "paquet: $paquet built"
    ;;
programmes)
    dossier=$(mktemp -d)
    trap 'rm -rf "$dossier"' EXIT
    dpkg-deb -x "$paquet" "$dossier/racine"
    [ "$("$dossier/racine/usr/bin/boutique-commandes" --version)" = "boutique-commandes $version" ]
    [ "$("$dossier/racine/usr/bin/boutique-kiosque" --version)" = "boutique-kiosque $version" ]
    mkdir "$dossier/boutique"
    cp -R "$dossier/racine/usr/share/boutique/exemple/donnee" "$dossier/boutique/"
    touch "$dossier/boutique/donnee/commandes.txt"
    cd "$dossier/boutique"
    sortie=$(printf '2\n1234\n0\n100\n100\n3\n101\n10\n9\n' | "$dossier/racine/usr/bin/boutique")
    if [[ "$sortie" != *"Commande n° 1 enregistrée : donnez ce numéro au retrait."*"Au revoir !" ]]; then
        echo "paquet: the unpacked boutique did not record the order: $sortie" >&2
        exit 1
    fi
    liste=$("$dossier/racine/usr/bin/boutique-commandes")
    if [[ "$liste" != "Commandes à remettre : 1"*"Commande n° 1 : client 1234, le "* ]]; then
        echo "paquet: the unpacked counter's list: $liste" >&2
        exit 1
    fi
    echo "paquet: the unpacked programs ran on the unpacked sample data"
    ;;
lintian)
    if ! command -v lintian > /dev/null; then
        echo "skipped: lintian is missing (Debian package lintian; .ci/run installs it)"
        exit 77
    fi
    rapport=$(lintian "$paquet" 2>/dev/null || true)
    if grep -E '^[EW]: ' <<<"$rapport"; then
        echo "paquet: lintian reports errors or warnings" >&2
        exit 1
    fi
    echo "paquet: lintian reports no error and no warning"
    ;;
esac
