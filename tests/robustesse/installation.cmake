# The install rule puts boutique, and nothing else, in <prefix>/bin, and the
# installed program runs. Called as
#   cmake -DCONSTRUCTION=<build dir> -DPREFIXE=<scratch prefix> -P installation.cmake
file(REMOVE_RECURSE "${PREFIXE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${CONSTRUCTION}" --prefix "${PREFIXE}"
                RESULT_VARIABLE statut OUTPUT_QUIET)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${statut}")
endif()
file(GLOB_RECURSE installes RELATIVE "${PREFIXE}" "${PREFIXE}/*")
if(NOT installes STREQUAL "bin/boutique")
  message(FATAL_ERROR "installed: '${installes}', expected only bin/boutique")
endif()
# In an empty directory (no donnee/), choosing the manager side ends at the
# login: the password file is missing.
file(MAKE_DIRECTORY "${PREFIXE}/boutique-vide")
file(WRITE "${PREFIXE}/entree" "1\nsecret\n")
execute_process(COMMAND "${PREFIXE}/bin/boutique" INPUT_FILE "${PREFIXE}/entree"
                WORKING_DIRECTORY "${PREFIXE}/boutique-vide"
                RESULT_VARIABLE statut OUTPUT_VARIABLE sortie)
if(NOT statut EQUAL 0 OR NOT sortie MATCHES "\t Problème ouverture fichier !\n$")
  message(FATAL_ERROR "the installed program: status ${statut}, output:\n${sortie}")
endif()
file(REMOVE_RECURSE "${PREFIXE}")
