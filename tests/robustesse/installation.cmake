# The install rule puts boutique, the counter boutique-commandes and the
# kiosk launcher boutique-kiosque in <prefix>/bin, their manual pages in
# English and French in <prefix>/share/man, and nothing else; the installed
# programs run. Called as
#   cmake -DCONSTRUCTION=<build dir> -DPREFIXE=<scratch prefix> -P installation.cmake
file(REMOVE_RECURSE "${PREFIXE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${CONSTRUCTION}" --prefix "${PREFIXE}"
                RESULT_VARIABLE statut OUTPUT_QUIET)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${statut}")
endif()
file(GLOB_RECURSE installes RELATIVE "${PREFIXE}" "${PREFIXE}/*")
list(SORT installes)
set(attendus bin/boutique bin/boutique-commandes bin/boutique-kiosque)
foreach(langue IN ITEMS "" "fr/")
  foreach(page IN ITEMS boutique boutique-commandes boutique-kiosque)
    list(APPEND attendus share/man/${langue}man1/${page}.1.gz)
  endforeach()
endforeach()
list(SORT attendus)
if(NOT installes STREQUAL attendus)
  message(FATAL_ERROR "installed: '${installes}', expected '${attendus}'")
endif()
execute_process(COMMAND "${PREFIXE}/bin/boutique-kiosque" --version
                RESULT_VARIABLE statut OUTPUT_VARIABLE sortie)
if(NOT statut EQUAL 0 OR NOT sortie MATCHES "^boutique-kiosque [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "the installed launcher's --version: status ${statut}, output:\n${sortie}")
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
# There too, the counter says where it looks for donnee/, with status 1.
execute_process(COMMAND "${PREFIXE}/bin/boutique-commandes"
                WORKING_DIRECTORY "${PREFIXE}/boutique-vide"
                RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE erreur)
if(NOT statut EQUAL 1 OR NOT sortie STREQUAL ""
   OR NOT erreur MATCHES "^Pas de dossier de données : le comptoir cherche .*/boutique-vide/donnee ")
  message(FATAL_ERROR "the installed counter: status ${statut}, output:\n${sortie}\nerror:\n${erreur}")
endif()
file(REMOVE_RECURSE "${PREFIXE}")
