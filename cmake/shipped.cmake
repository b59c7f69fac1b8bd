# What the release archives carry beside the compiled functions and their
# help texts, so that every file those texts name is inside them: the news,
# the examples the help texts cite, and the sources with the script that
# builds them, mexplugins_build.m. Included by the toolbox folder's install
# rules and by the Octave package's assembly script.
include(${CMAKE_CURRENT_LIST_DIR}/help_summary.cmake)

# The examples, in examples/: Octave scripts, the batch example's functions
# and its Slurm job script, and the two that region_covariance.m and
# covariance_descriptors.m share; the functions MATLAB runs too.
set(MEXPLUGINS_SHIPPED_EXAMPLES batch_descriptors.m box_rounding.m collect_descriptors.m covariance_descriptors.m
    descriptors_job.sh pixel_features.m rectangle_sums.m region_covariance.m summed_area_accuracy.m)

# mexplugins_build_sources(root plugins out): the files, relative to root,
# that mexplugins_build.m builds `plugins` from, itself and plugins.txt
# included, and mexplugins_missing.m, which the help files call where the
# compiled functions are missing and mexplugins_build puts beside them.
function(mexplugins_build_sources root plugins out)
  set(globs frame/*.cpp frame/*.hpp frame/link/*.map)
  set(files mexplugins_build.m mexplugins_missing.m plugins.txt frame/flags.txt octave/oct_flags.txt octave/tools/octave_help_header.m)
  foreach(name IN LISTS plugins)
    list(APPEND globs ${name}/*.cpp ${name}/*.hpp)
    list(APPEND files ${name}/${name}.m)
  endforeach()
  list(TRANSFORM globs PREPEND ${root}/)
  file(GLOB sources RELATIVE ${root} ${globs})
  list(APPEND files ${sources})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# mexplugins_contents(root plugins...): sets, for toolbox/Contents.m.in,
# contents_functions, each function's line from the first line of its help
# text, and contents_examples; and contents_table, the toolbox README's row of
# each function. The caller sets the rest: contents_title, _version, _date,
# _examples_where, _folder and _licence.
function(mexplugins_contents root)
  set(functions "")
  set(table "")
  foreach(name IN LISTS ARGN)
    mexplugins_help_summary(${root}/${name}/${name}.m ${name} summary)
    string(LENGTH "${name}" length)
    math(EXPR padding "18 - ${length}")
    if(padding LESS 1)
      set(padding 1)
    endif()
    string(REPEAT " " ${padding} spaces)
    string(APPEND functions "%   ${name}${spaces}- ${summary}\n")
    string(APPEND table "| `${name}` | ${summary} |\n")
  endforeach()
  list(JOIN MEXPLUGINS_SHIPPED_EXAMPLES ", " examples)
  set(contents_functions "${functions}" PARENT_SCOPE)
  set(contents_table "${table}" PARENT_SCOPE)
  set(contents_examples "%   ${examples}\n" PARENT_SCOPE)
endfunction()
