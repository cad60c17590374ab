# A machine without GoogleTest builds and installs the program, and the test
# command stops at once and says what is missing. GoogleTest is made
# unfindable with CMAKE_DISABLE_FIND_PACKAGE_GTest. Called as
#   cmake -DSOURCE=<source> -DMAKE=<make> -DESSAI=<scratch folder> -P sans_googletest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/commun.cmake)

file(REMOVE_RECURSE "${ESSAI}")
set(SANS_GTEST -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

# A plain configure, with every option left at its default, as a shop would
# run it: the program is built, and no test.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${ESSAI}/simple ${SANS_GTEST}
                RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
if(NOT statut EQUAL 0)
  echec("configure without GoogleTest failed: ${statut}" "${sortie}")
endif()
if(NOT sortie MATCHES "GoogleTest not found: the program only, no tests")
  echec("configure without GoogleTest does not say that the tests are left out" "${sortie}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${ESSAI}/simple -j 4
                RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
if(NOT statut EQUAL 0)
  echec("build without GoogleTest failed: ${statut}" "${sortie}")
endif()
if(EXISTS ${ESSAI}/simple/tests_unitaires OR EXISTS ${ESSAI}/simple/CTestTestfile.cmake)
  echec("a build without GoogleTest still has tests" "")
endif()
# Nor any measuring tool, nor the floor: those are built only when asked by
# name.
file(GLOB_RECURSE outils LIST_DIRECTORIES false ${ESSAI}/simple/*generer_session
     ${ESSAI}/simple/*montants_complets ${ESSAI}/simple/*boutique_vfprintf)
if(outils)
  echec("the shop's build made measuring tools: ${outils}" "")
endif()

# cmake --install puts the two programs, and only them, in the prefix, and they run.
execute_process(COMMAND ${CMAKE_COMMAND} -DCONSTRUCTION=${ESSAI}/simple -DPREFIXE=${ESSAI}/prefixe
                        -P ${SOURCE}/tests/robustesse/installation.cmake
                RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
if(NOT statut EQUAL 0)
  echec("install of the build without GoogleTest failed: ${statut}" "${sortie}")
endif()

# make test: fails in its configure, before any build, and names what to
# install and how.
lancer_make(statut sortie test BUILD_TEST=${ESSAI}/test BUILD_SANITIZE=${ESSAI}/sanitize
            CMAKE_OPTIONS=${SANS_GTEST})
if(statut EQUAL 0)
  echec("make test without GoogleTest succeeded" "${sortie}")
endif()
foreach(attendu "The tests need GoogleTest, which was not found"
                "Install the Debian package libgtest-dev" "[.]ci/run installs it")
  if(NOT sortie_plat MATCHES "${attendu}")
    echec("make test without GoogleTest does not say '${attendu}'" "${sortie}")
  endif()
endforeach()
if(EXISTS ${ESSAI}/test/boutique OR EXISTS ${ESSAI}/sanitize)
  echec("make test without GoogleTest went on past its configure" "${sortie}")
endif()

file(REMOVE_RECURSE "${ESSAI}")
