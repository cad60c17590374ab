# Warnings stop the test command's two builds and never the plain build, even
# when both use the same folder one after the other. A warning that today's
# sources do not give, as a newer compiler might, is made with a macro defined
# twice on the command line: every file then warns "redefined". Called as
#   cmake -DSOURCE=<source> -DMAKE=<make> -DESSAI=<scratch folder> -P avertissements.cmake
include(${CMAKE_CURRENT_LIST_DIR}/commun.cmake)

file(REMOVE_RECURSE "${ESSAI}")
# One shell word for the Makefile, which hands CMAKE_OPTIONS to the shell.
set(AVERTIR "'-DCMAKE_CXX_FLAGS=-DBOUTIQUE_ESSAI=1 -DBOUTIQUE_ESSAI=2'")
set(AVERTISSEMENT "warning: \"BOUTIQUE_ESSAI\" redefined")
set(ERREUR "error: \"BOUTIQUE_ESSAI\" redefined \\[-Werror\\]")

# The tests are left out of the test command's builds here (BOUTIQUE_TESTS=OFF
# after its own options): only the program is compiled, and nothing runs.
set(SANS_TESTS -DBOUTIQUE_TESTS=OFF)

# make test, plain half, then the plain build in the same folder, then make
# test again there: each configure sets its own choice.
lancer_make(statut sortie test-plain BUILD_TEST=${ESSAI}/commun
            "CMAKE_OPTIONS=${SANS_TESTS} ${AVERTIR}")
if(statut EQUAL 0 OR NOT sortie MATCHES "${ERREUR}")
  echec("a warning did not stop the test command's plain build (status ${statut})" "${sortie}")
endif()

lancer_make(statut sortie build BUILD=${ESSAI}/commun "CMAKE_OPTIONS=${AVERTIR}")
if(NOT statut EQUAL 0)
  echec("a warning stopped the plain build (status ${statut})" "${sortie}")
endif()
if(NOT sortie MATCHES "${AVERTISSEMENT}" OR sortie MATCHES "${ERREUR}")
  echec("the plain build did not show the warning as a warning" "${sortie}")
endif()
if(NOT EXISTS ${ESSAI}/commun/boutique)
  echec("the plain build did not make boutique" "${sortie}")
endif()

lancer_make(statut sortie test-plain BUILD_TEST=${ESSAI}/commun
            "CMAKE_OPTIONS=${SANS_TESTS} ${AVERTIR}")
if(statut EQUAL 0 OR NOT sortie MATCHES "${ERREUR}")
  echec("after the plain build, a warning did not stop the test command's build" "${sortie}")
endif()

# make test, sanitizer half.
lancer_make(statut sortie test-sanitize BUILD_SANITIZE=${ESSAI}/sanitize
            "CMAKE_OPTIONS=${SANS_TESTS} ${AVERTIR}")
if(statut EQUAL 0 OR NOT sortie MATCHES "${ERREUR}")
  echec("a warning did not stop the test command's sanitizer build (status ${statut})" "${sortie}")
endif()

file(REMOVE_RECURSE "${ESSAI}")
