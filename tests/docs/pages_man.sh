#!/bin/sh
# The manual pages of man/ (English) and man/fr/ (French), each rendered by
# man as a reader's terminal shows it, 80 columns wide, with every groff
# warning on: the rendering writes nothing on standard error, shows the
# page's NAME line whole, and no line wider than the 80 columns. Besides, in
# each page's source: the .TH line carries @BOUTIQUE_VERSION@ for the build
# to fill in, the French pages are UTF-8, and no option or program name is
# written with a bare "-" (roff makes that a hyphen, which some terminals
# show as another character than the "-" typed at a shell: it must be "\-").
#
#   tests/docs/pages_man.sh SOURCE_DIR
#
# man (man-db) and groff are needed; without either the test is skipped
# (status 77) and says which.
set -u

source=$1

# A skip, with its reason in the form that make test's report of skipped
# tests reads (tests/sauts.awk, written for GoogleTest's own).
sauter() {
    printf '%s: Skipped\n%s\n[  SKIPPED ] docs_pages_man\n' "$0" "$1"
    exit 77
}
command -v man > /dev/null 2>&1 ||
    sauter "man is missing (Debian package man-db): the manual pages cannot be rendered"
command -v groff > /dev/null 2>&1 ||
    sauter "groff is missing (Debian package groff-base): man cannot render the manual pages"

travail=$(mktemp -d "${TMPDIR:-/tmp}/boutique-pages-man-XXXXXX") || exit 1
trap 'rm -rf "$travail"' EXIT
unset MANOPT MAN_KEEP_FORMATTING

statut=0
echec() {
    printf '%s: %s\n' "$1" "$2" >&2
    statut=1
}

# Each page, the heading of its NAME section, and its NAME line as man shows
# it (the leading blanks left out).
cat > "$travail/pages" << 'PAGES'
man/boutique.1|NAME|boutique - the shop's console program, for customers and manager
man/boutique-commandes.1|NAME|boutique-commandes - the counter: the orders to prepare and hand over
man/boutique-kiosque.1|NAME|boutique-kiosque - the shop's kiosk: boutique, again for each customer
man/fr/boutique.1|NOM|boutique - le programme de la boutique, ses clients et son responsable
man/fr/boutique-commandes.1|NOM|boutique-commandes - le comptoir : commandes à préparer et à remettre
man/fr/boutique-kiosque.1|NOM|boutique-kiosque - la borne : boutique relancé pour chaque client
PAGES

while IFS='|' read -r page titre nom; do
    fichier=$source/$page
    if [ ! -f "$fichier" ]; then
        echec "$page" "missing"
        continue
    fi

    # man's own pipeline (its encoding, preconv, groff, grotty), with every
    # groff warning: --warnings alone would turn on only the "mac" ones.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings=w -E UTF-8 -l "$fichier" > "$travail/sortie" 2> "$travail/erreur"
    rendu=$?
    [ "$rendu" -eq 0 ] || echec "$page" "man ended with status $rendu"
    if [ -s "$travail/erreur" ]; then
        echec "$page" "the rendering wrote on standard error:"
        cat "$travail/erreur" >&2
    fi
    grep -qx "$titre" "$travail/sortie" ||
        echec "$page" "no heading \"$titre\" in the rendered page"
    sed 's/^[[:blank:]]*//' "$travail/sortie" | grep -qxF "$nom" ||
        echec "$page" "no NAME line \"$nom\" in the rendered page"
    # Characters, not bytes: grep counts in a UTF-8 locale.
    if LC_ALL=C.UTF-8 grep -E '^.{81,}' "$travail/sortie" > "$travail/larges"; then
        echec "$page" "rendered lines wider than 80 columns:"
        cat "$travail/larges" >&2
    fi

    grep -q '^\.TH .*"boutique @BOUTIQUE_VERSION@"' "$fichier" ||
        echec "$page" "its .TH line does not carry \"boutique @BOUTIQUE_VERSION@\""
    iconv -f UTF-8 -t UTF-8 "$fichier" > /dev/null 2>&1 ||
        echec "$page" "not UTF-8"
    # Outside the comments: a word that begins with "-" (an option), or a
    # program's name with a bare "-".
    if grep -nE '(^|[] ([|"])-|boutique-[a-z]' "$fichier" | grep -v '^[0-9]*:\.\\"' > "$travail/tirets"; then
        echec "$page" "a bare \"-\" where \"\\-\" is meant:"
        cat "$travail/tirets" >&2
    fi
done < "$travail/pages"

# Every page of man/ is in the table above.
for fichier in "$source"/man/*.1 "$source"/man/fr/*.1; do
    [ -e "$fichier" ] || continue
    page=${fichier#"$source"/}
    grep -q "^$page|" "$travail/pages" ||
        echec "$page" "not in the table of tests/docs/pages_man.sh: add it with its NAME line"
done

[ "$statut" -eq 0 ] && echo "pages_man: every page renders without a warning"
exit "$statut"
