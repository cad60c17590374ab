# Names each test of a ctest run that was skipped, with the reason the test
# gave: CTest's own summary names them without one. Reads the run's JUnit
# record (ctest --output-junit), which keeps each test's output, and takes as
# the reason the lines GoogleTest prints between "file:line: Skipped" and
# "[  SKIPPED ] name", or a script's line "skipped: <why>". Run by make test
# after each half:
#   awk -f tests/sauts.awk <build>/Testing/resultats.xml

# The text of an XML attribute or element, unescaped.
function texte(s)
{
    gsub(/&lt;/, "<", s)
    gsub(/&gt;/, ">", s)
    gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "'", s)
    gsub(/&amp;/, "\\&", s)
    return s
}

# <testcase name="cas.Cas.x" ...>: a test's record begins.
/^[\t ]*<testcase / {
    nom = $0
    sub(/^[^"]*"/, "", nom)
    sub(/".*/, "", nom)
    nom = texte(nom)
    saute = 0
    raison = ""
    dansLaRaison = 0
    next
}
/^[\t ]*<skipped[ \/>]/ {
    saute = 1
    next
}
/^[\t ]*<\/testcase>/ {
    if (saute) {
        if (!enTete) {
            print "Skipped tests, and why:"
            enTete = 1
        }
        print "  " nom ": " (raison == "" ? "(no reason given)" : raison)
    }
    saute = 0
    next
}
{
    ligne = $0
    sub(/^[\t ]*<system-out>/, "", ligne)
}
ligne ~ /^\[  SKIPPED \] / {
    dansLaRaison = 0
}
dansLaRaison {
    raison = raison (raison == "" ? "" : " ") texte(ligne)
}
ligne ~ /: Skipped$/ {
    dansLaRaison = 1
}
# A script's own reason: a line "skipped: <why>" (and its status 77).
ligne ~ /^skipped: / {
    raison = texte(substr(ligne, 10))
}
