# Shared by the build checks: runs the project's Makefile as a user would.

if(NOT MAKE)
  message(FATAL_ERROR "make was not found: the build checks run the Makefile")
endif()

# lancer_make(<status var> <output var> <make arguments>...): runs make in the
# source folder with four jobs, in an environment of its own (nothing passes
# from a make that runs this test; the C locale, so that the compiler's
# messages that the checks look for are never translated), and gives its
# status and its standard output and error together; <output var>_plat holds
# the same text with every run of blanks made one space.
function(lancer_make statut sortie)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                          --unset=MAKELEVEL LC_ALL=C
                          ${MAKE} -C ${SOURCE} JOBS=4 ${ARGN}
                  RESULT_VARIABLE resultat OUTPUT_VARIABLE texte ERROR_VARIABLE texte)
  set(${statut} ${resultat} PARENT_SCOPE)
  set(${sortie} "${texte}" PARENT_SCOPE)
  # CMake folds long messages over several lines: one space for each run of
  # blanks lets a check find a sentence wherever it was folded.
  string(REGEX REPLACE "[ \t\n]+" " " texte "${texte}")
  set(${sortie}_plat "${texte}" PARENT_SCOPE)
endfunction()

# echec(<message> <output>): stops the check, with the output it is about.
function(echec message texte)
  message(FATAL_ERROR "${message}\n---- output ----\n${texte}")
endfunction()
