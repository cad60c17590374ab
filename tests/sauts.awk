# Names each test that the last ctest run skipped, with the reason the test
# gave (the lines GoogleTest prints between "file:line: Skipped" and
# "[  SKIPPED ] name"): CTest's own summary names them without a reason.
# Run by make test on the build's log:
#   awk -f tests/sauts.awk <build>/Testing/Temporary/LastTest.log

# "3/233 Test: cas.Cas.x": a test's block begins.
/^[0-9]+\/[0-9]+ Test: / {
    nom = $3
    raison = ""
    dansLaRaison = 0
    next
}
/^\[  SKIPPED \] / {
    dansLaRaison = 0
}
dansLaRaison {
    raison = raison (raison == "" ? "" : " ") $0
}
/: Skipped$/ {
    dansLaRaison = 1
}
/^Skip regular expression found in output/ {
    if (!enTete) {
        print "Skipped tests, and why:"
        enTete = 1
    }
    print "  " nom ": " (raison == "" ? "(no reason given)" : raison)
}
