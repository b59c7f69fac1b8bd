# mexplugins_help_summary(help name out): what a plug-in's help text says it
# computes, from its first line, "% NAME  What it computes.". Included by
# the configuration and by the Octave package's assembly script.
# The line is one sentence of at most 80 characters: Octave's lookfor, after
# a per-user pkg install, searches only a function's first sentence as its
# doc-cache keeps it, cut short from the 80th character on.
function(mexplugins_help_summary help name out)
  file(STRINGS ${help} first LIMIT_COUNT 1)
  string(TOUPPER "${name}" upper)
  if(NOT first MATCHES "^% *${upper} +(.+)$")
    message(FATAL_ERROR "${help}: its first line must be '% ${upper}  <what it computes>'")
  endif()
  set(summary "${CMAKE_MATCH_1}")
  string(LENGTH "${first}" length)
  if(length GREATER 80 OR NOT summary MATCHES "\\.$")
    message(FATAL_ERROR "${help}: its first line must be one sentence, ending in a full stop, of at most "
                        "80 characters (it has ${length}), holding the words users search for")
  endif()
  set(${out} "${summary}" PARENT_SCOPE)
endfunction()
