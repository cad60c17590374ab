# A format that does not fit its arguments does not compile: each call below
# is compiled alone, against the program's headers, and must fail with the
# fault named in the compiler's message; a call that fits compiles. Called as
#   cmake -DSOURCE=<source> -DCOMPILATEUR=<c++ compiler> -DESSAI=<scratch folder> -P formats.cmake

# echec(<message> <output>): stops the check, with the compiler's output.
function(echec message texte)
  message(FATAL_ERROR "${message}\n---- output ----\n${texte}")
endfunction()

file(REMOVE_RECURSE "${ESSAI}")
file(MAKE_DIRECTORY "${ESSAI}")

# compiler(<status var> <output var> <body of a function>)
function(compiler statut sortie corps)
  file(WRITE "${ESSAI}/essai.cpp"
       "#include \"entree/ecriture.h\"\nvoid essai(char* t, double v, int n)\n{\n${corps}\n}\n")
  execute_process(COMMAND ${COMPILATEUR} -std=c++20 -fsyntax-only -I${SOURCE}/src
                          ${ESSAI}/essai.cpp
                  RESULT_VARIABLE resultat OUTPUT_VARIABLE texte ERROR_VARIABLE texte)
  set(${statut} ${resultat} PARENT_SCOPE)
  set(${sortie} "${texte}" PARENT_SCOPE)
endfunction()

# Every form the program uses, with each directive.
compiler(statut sortie [=[
  ecrire("Prix total à payer: %.2f euros\n", v);
  ecrire("%d\t %d\t %.2f\t %.2f\n", n, 3, v, static_cast<float>(v));
  ecrire("Attention : %s", t);
  ecrire("Attention : %s", "texte");
  ecrire("\t Liste des articles\n\n");
  formater(t, 8, "Dépassement du budget autorisé de %.2f euros.\n", v);
]=])
if(NOT statut EQUAL 0)
  echec("calls whose formats fit their arguments do not compile" "${sortie}")
endif()

# Each faulty call (without its ';', which would cut the list), then the
# words the compiler's message must hold.
set(cas
  [=[ecrire("%d euros\n", v)]=]                 formatAvecDirectiveQuiNeConvientPasASonArgument
  [=[ecrire("%.2f euros\n", n)]=]               formatAvecDirectiveQuiNeConvientPasASonArgument
  [=[ecrire("%s\n", n)]=]                       formatAvecDirectiveQuiNeConvientPasASonArgument
  [=[ecrire("%d\n", 3L)]=]                      formatAvecDirectiveQuiNeConvientPasASonArgument
  [=[formater(t, 8, "%d", v)]=]                 formatAvecDirectiveQuiNeConvientPasASonArgument
  [=[ecrire("%d et %d\n", n)]=]                 formatAvecDirectiveSansArgument
  [=[ecrire("%d\n", n, n)]=]                    formatAvecArgumentSansDirective
  [=[formater(t, 8, "texte", v)]=]              formatAvecArgumentSansDirective
  [=[ecrire("%x\n", n)]=]                       formatAvecDirectiveInconnue
  [=[ecrire("100 %\n")]=]                       formatAvecDirectiveInconnue
  [=[ecrire(static_cast<const char*>(t), n)]=]   "not a constant expression|not usable in a constant expression"
)
list(LENGTH cas nombre)
math(EXPR dernier "${nombre} - 1")
foreach(i RANGE 0 ${dernier} 2)
  math(EXPR j "${i} + 1")
  list(GET cas ${i} appel)
  list(GET cas ${j} attendu)
  compiler(statut sortie "  ${appel};")
  if(statut EQUAL 0)
    echec("this call compiles: ${appel}" "${sortie}")
  endif()
  if(NOT sortie MATCHES "${attendu}")
    echec("the compiler does not name '${attendu}' for: ${appel}" "${sortie}")
  endif()
endforeach()

file(REMOVE_RECURSE "${ESSAI}")
