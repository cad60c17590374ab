# docs/architecture.md against src/ as it stands. The page has a section for
# each folder of src/, its heading starting with the folder in backquotes
# ("## `src/entree`: ..."; "## `src/`: ..." for the files of src/ itself),
# and in it a table whose rows name files in their first column and, in
# their last ("uses"), the project's headers those files include. Called as
#   cmake -DSOURCE=<source> -DVERIFIER=<what> -P architecture.cmake
# with <what>:
#   noms      every file of src/ is named in the first column of its folder's
#             section, and every file named there exists;
#   includes  each row's "uses" column is exactly the #include "..." lines of
#             its files, its own header left out.
# Every fault is listed, then the script fails.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE OR NOT DEFINED VERIFIER)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<source> -DVERIFIER=noms|includes -P architecture.cmake")
endif()
set(page ${SOURCE}/docs/architecture.md)

# The page as a list of lines. What a CMake list would read in a line (';',
# brackets, a backslash) is made harmless first: no name holds any of them.
file(READ ${page} texte)
string(REPLACE "\\" "/" texte "${texte}")
string(REPLACE ";" "," texte "${texte}")
string(REPLACE "[" "(" texte "${texte}")
string(REPLACE "]" ")" texte "${texte}")
string(REPLACE "\n" ";" lignes "${texte}")

# The names in backquotes of a cell, backquotes off.
function(noms_entre_backquotes cellule resultat)
  string(REGEX MATCHALL "`[^`]+`" trouves "${cellule}")
  set(noms)
  foreach(nom IN LISTS trouves)
    string(REPLACE "`" "" nom "${nom}")
    list(APPEND noms "${nom}")
  endforeach()
  set(${resultat} "${noms}" PARENT_SCOPE)
endfunction()

# The rows of the folders' tables: for row k, its folder (relative to src/,
# "" for src/ itself), its files and its "uses".
set(defauts)
set(nbRangees 0)
set(dossier "-")
foreach(ligne IN LISTS lignes)
  if(ligne MATCHES "^## ")
    if(ligne MATCHES "^## `src/([a-z_]*)`")
      set(dossier "${CMAKE_MATCH_1}")
    else()
      set(dossier "-")
    endif()
  elseif(NOT dossier STREQUAL "-" AND ligne MATCHES "^\\|.*\\|$")
    string(REGEX REPLACE "^\\|(.*)\\|$" "\\1" interieur "${ligne}")
    string(REPLACE "|" ";" cellules "${interieur}")
    list(GET cellules 0 premiere)
    list(GET cellules -1 derniere)
    noms_entre_backquotes("${premiere}" fichiers)
    if(fichiers)
      math(EXPR nbRangees "${nbRangees} + 1")
      set(rangee_${nbRangees}_dossier "${dossier}")
      set(rangee_${nbRangees}_fichiers "${fichiers}")
      noms_entre_backquotes("${derniere}" utilise)
      set(rangee_${nbRangees}_utilise "${utilise}")
    endif()
  endif()
endforeach()

if(nbRangees EQUAL 0)
  message(FATAL_ERROR "docs/architecture.md has no table under a \"## `src/...`\" heading")
endif()

# A file of src/ as the page names it: its folder and its name.
function(chemin_dans_src dossier nom resultat)
  if(dossier STREQUAL "")
    set(${resultat} "${nom}" PARENT_SCOPE)
  else()
    set(${resultat} "${dossier}/${nom}" PARENT_SCOPE)
  endif()
endfunction()

if(VERIFIER STREQUAL "noms")
  set(nommes)
  foreach(k RANGE 1 ${nbRangees})
    foreach(nom IN LISTS rangee_${k}_fichiers)
      chemin_dans_src("${rangee_${k}_dossier}" "${nom}" chemin)
      list(APPEND nommes "${chemin}")
      if(NOT EXISTS ${SOURCE}/src/${chemin} OR IS_DIRECTORY ${SOURCE}/src/${chemin})
        list(APPEND defauts "src/${chemin} is named in docs/architecture.md but is not there")
      endif()
    endforeach()
  endforeach()
  file(GLOB_RECURSE presents LIST_DIRECTORIES false RELATIVE ${SOURCE}/src ${SOURCE}/src/*)
  list(SORT presents)
  foreach(chemin IN LISTS presents)
    if(NOT chemin IN_LIST nommes)
      get_filename_component(sonDossier "${chemin}" DIRECTORY)
      if(sonDossier STREQUAL "")
        set(section "## `src/`")
      else()
        set(section "## `src/${sonDossier}`")
      endif()
      list(APPEND defauts
           "src/${chemin} is not named in docs/architecture.md (a row of the table under \"${section}\")")
    endif()
  endforeach()
elseif(VERIFIER STREQUAL "includes")
  foreach(k RANGE 1 ${nbRangees})
    set(dossier "${rangee_${k}_dossier}")
    set(inclus)
    set(propres)
    foreach(nom IN LISTS rangee_${k}_fichiers)
      chemin_dans_src("${dossier}" "${nom}" chemin)
      list(APPEND propres "${chemin}")
      if(EXISTS ${SOURCE}/src/${chemin} AND NOT IS_DIRECTORY ${SOURCE}/src/${chemin})
        file(STRINGS ${SOURCE}/src/${chemin} includes REGEX "^#include \"[^\"]+\"")
        foreach(include IN LISTS includes)
          string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" include "${include}")
          list(APPEND inclus "${include}")
        endforeach()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES inclus)
    list(REMOVE_ITEM inclus ${propres})
    list(SORT inclus)
    set(utilise "${rangee_${k}_utilise}")
    list(SORT utilise)
    if(NOT "${inclus}" STREQUAL "${utilise}")
      string(REPLACE ";" ", " ditPage "${utilise}")
      string(REPLACE ";" ", " ditCode "${inclus}")
      string(REPLACE ";" ", " rangee "${propres}")
      list(APPEND defauts
           "the row of ${rangee} in docs/architecture.md says it uses (${ditPage}); its files include (${ditCode})")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "VERIFIER is '${VERIFIER}': noms or includes")
endif()

if(defauts)
  string(REPLACE ";" "\n  " liste "${defauts}")
  message(FATAL_ERROR "docs/architecture.md does not follow src/:\n  ${liste}")
endif()
message(STATUS "docs/architecture.md: ${nbRangees} rows, every one true to src/ (${VERIFIER})")
