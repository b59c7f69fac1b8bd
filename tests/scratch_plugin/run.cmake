# Adds a plug-in to a copy of the tree as CONTRIBUTING.md's "Adding a plug-in"
# says, and shows that everything takes it from plugins.txt:
#   cmake -DSOURCE=<tree> -DWORK=<folder> -DMODE=host|octave [-DOCTAVE=octave-cli]
#         [-DGENERATOR=...] [-DCXX=... -DC=...] -P run.cmake
# The plug-in, double_it2 (a name with a digit), is its folder
# (double_it2/ beside this file) and one line in plugins.txt. First without
# its signature.json, which the configuration must refuse naming it, and
# without its rows in the tables of tests: each table's check must fail
# naming the plug-in and the file the rows go to. Then with them: it is
# built, listed and passes every table.
#   MODE=host   the stand-in host's build: its MATLAB signature, its
#               tables, the dump of fixed inputs, the fuzzers' seeds, and
#               the toolbox folder.
#   MODE=octave the Octave builds: the tables of the Octave tests, its own
#               tests in both flavours, its help file without its compiled
#               function, the package and mexplugins_build.
cmake_minimum_required(VERSION 3.18)

set(name double_it2)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(copy ${WORK}/tree)
set(build ${WORK}/build)
# A test run may point the suite at other plug-in files; this one tests its own.
unset(ENV{MEXPLUGINS_PLUGIN_DIR})
set(scratch scratch_plugin)
include(${here}/../scratch_tree.cmake)

# The copy, plus the folder and its line.
copy_tree()
file(COPY ${here}/${name} DESTINATION ${copy})
file(APPEND ${copy}/plugins.txt "${name}\n")

set(ctest ${CMAKE_COMMAND} -E chdir ${build} ${CMAKE_CTEST_COMMAND} --output-on-failure --no-tests=error -j ${jobs})

# The rows a table of tests needs for the plug-in.
function(add_host_rows)
  insert_after(tests/plugin_dump.cpp "std::function<std::vector<Case>()>> table = {\n" [==[
      {"double_it2", stack_cases},
]==])
  insert_after(tests/exit_cases.hpp "  return {\n" [==[
      {"double_it2", "count", 1, {}, 0, kOneInput},
      {"double_it2", "class", 1, {{kSingle, {4, 4}}}, 0, kClass},
      {"double_it2", "creation", 1, {stack}, kTight, kHostOutOfMemory},
]==])
  insert_after(tests/soak_test.cpp "  std::vector<Call> c;\n" [==[
  add(c, "double_it2", 1, random_array<double>({30, 20, 5}, 40));
  add(c, "double_it2", 1, random_array<float>({4, 4}, 41));
]==])
  insert_after(tests/bad_input_test.cpp "  std::vector<Row> t;\n" [==[
  t.push_back({"double_it2", "input_count", {1, 2}, [] { return args(); }, kOneInput, ""});
  t.push_back({"double_it2", "output_count", {2}, [] { return args(dbl({2, 2})); }, kTooMany, ""});
  t.push_back({"double_it2", "class", {1}, [] { return args(single({2, 2})); }, kClass, ""});
  t.push_back({"double_it2", "dimensions", {1}, [] { return args(dbl({4})); }, kDimensions, ""});
  t.push_back({"double_it2", "served", {1}, [] { return args(dbl({2, 3, 2})); }, nullptr, "", 0, standin::kDouble,
               std::vector<int>{2, 3, 2}});
]==])
  insert_after(fuzz/oracles.cpp "  } known[] = {\n" [==[
      {"double_it2", {[](int nlhs, const std::vector<const mxArray_tag*>& in, std::size_t host_memory) {
                        if (auto e = threaded_checks(nlhs, in)) return *e;
                        const std::vector<std::int64_t> out = dims64(in[0]);
                        if (too_large(out)) return error(kTooLarge);
                        Expected e = created(standin::kDouble, out, host_memory);
                        if (worth_values(e)) {
                          const auto* x = static_cast<const double*>(standin::real_data(in[0]));
                          std::vector<double> y(x, x + count(out));
                          for (double& v : y) v += v;
                          const auto* bytes = reinterpret_cast<const unsigned char*>(y.data());
                          e.data = std::vector<unsigned char>(bytes, bytes + y.size() * sizeof(double));
                        }
                        return e;
                      },
                      false}},
]==])
  file(GLOB seeds ${copy}/fuzz/corpus/summed_area_stack/*)
  list(FILTER seeds EXCLUDE REGEX "/threads_[^/]*$")
  file(COPY ${seeds} DESTINATION ${copy}/fuzz/corpus/${name})
endfunction()

function(add_octave_rows)
  insert_after(octave/tests/flavour_outcomes.m "    % other classes and kinds of value\n" [==[
    "out = double_it2 (X);"
    "out = double_it2 (single (X));"
]==])
  insert_after(octave/tests/errors_leak_nothing.m "  calls = {" [==[@() double_it2 (), ]==])
  insert_after(octave/package/test_package.m "  switch (fname)\n" [==[
    case "double_it2"
      call = @() double_it2 ([1 2; -3 0.5]);
      expected = [2 4; -6 1];
]==])
endfunction()

if(MODE STREQUAL "host")
  set(targets mexplugins_plugin_tables mexplugins_toolbox)
  set(checks "Listed|outputs_here|Plugins/FuzzSeeds")

  # Without the MATLAB signature the configuration fails, naming its file.
  file(REMOVE ${copy}/${name}/signature.json)
  run(failure output ${configure})
  expect_text("${output}" "${name}/signature.json is missing")
  file(COPY ${here}/${name}/signature.json DESTINATION ${copy}/${name})

  run(0 output ${configure})
  run(0 output ${CMAKE_COMMAND} --build ${build} --parallel ${jobs} --target ${targets})
  run(failure output ${ctest} -R ${checks})
  foreach(file tests/bad_input_test.cpp tests/exit_cases.hpp tests/soak_test.cpp tests/plugin_dump.cpp)
    expect_text("${output}" "for ${name}: add them to ${file}")
  endforeach()
  expect_text("${output}" "no oracle for ${name}: add one to fuzz/oracles.cpp")

  add_host_rows()
  run(0 output ${CMAKE_COMMAND} --build ${build} --parallel ${jobs} --target ${targets})
  run(0 output ${ctest} -R "${name}|${checks}|Soak")
  expect_text("${output}" "Table/BadInput.EndsAsDocumented/${name}_served")
  expect_text("${output}" "Table/HostExits.ReachTheUserUnchangedAndLeaveTheHeapFlat/${name}_creation_throw")
  expect_text("${output}" "Plugins/FuzzSeeds.EachEndsAsItsOracleSays/${name}")
  file(STRINGS ${build}/outputs-here.txt dumped REGEX "^== ${name} ")
  if(NOT dumped)
    fail("the dump of fixed inputs holds no call of ${name}")
  endif()

  # The toolbox folder, as the release stage checks it.
  run(0 output ${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/toolbox)
  run(0 output sh ${copy}/scripts/check_toolbox.sh ${WORK}/toolbox/mexplugins .mexa64)
  expect_text("${output}" "${name} ")
  file(STRINGS ${WORK}/toolbox/mexplugins/Contents.m listed REGEX "^%   ${name} +- Every element")
  file(STRINGS ${WORK}/toolbox/mexplugins/README.md row REGEX "^\\| `${name}` \\| Every element")
  if(NOT listed OR NOT row)
    fail("the toolbox's Contents.m or README.md does not list ${name}")
  endif()
elseif(MODE STREQUAL "octave")
  list(APPEND configure -DMEXPLUGINS_OCTAVE=ON -DMEXPLUGINS_TESTS=OFF)
  run(0 output ${configure})
  run(failure output ${ctest} -R "^octave_(flavours_agree|mex_errors_leak_nothing)$")
  foreach(file octave/tests/flavour_outcomes.m octave/tests/errors_leak_nothing.m)
    expect_text("${output}" "no calls of ${name}: add some to ${file}")
  endforeach()

  add_octave_rows()
  run(0 output ${CMAKE_COMMAND} --build ${build} --parallel ${jobs}
               --target mexplugins_${name}_octave_mex mexplugins_${name}_octave_oct mexplugins_octave_package)
  run(0 output ${ctest} -R "^octave_(mex|oct)_${name}$")
  expect_text("${output}" "100% tests passed, 0 tests failed out of 2")

  # Its help file alone, as octave_missing_compiled takes each of the others:
  # without the body that calls mexplugins_missing the check fails naming it.
  set(missing ${OCTAVE} --no-history --no-init-file --path ${copy}/octave/tests
      --eval "missing_compiled('${copy}', '${build}/octave/oct', '${name}')")
  file(READ ${copy}/${name}/${name}.m help)
  string(REGEX REPLACE "\nfunction varargout = [^\n]*\n([^\n]*\n)*end\n" "\n" bare "${help}")
  if(bare STREQUAL help)
    fail("${name}/${name}.m holds no body to take out")
  endif()
  file(WRITE ${copy}/${name}/${name}.m "${bare}")
  run(failure output ${missing})
  expect_text("${output}" "${name}.m has no body: a help file needs the body that calls mexplugins_missing")
  file(WRITE ${copy}/${name}/${name}.m "${help}")
  run(0 output ${missing})
  expect_text("${output}" "${name}: the help file alone raises the missing-file error")

  # The package lists it, builds it and ships its tests.
  file(GLOB stage LIST_DIRECTORIES true ${build}/octave/package/mexplugins-*)
  file(STRINGS ${stage}/INDEX indexed REGEX "^ ${name}$")
  file(STRINGS ${stage}/DESCRIPTION described REGEX "^Description: .* ${name}: Every element")
  if(NOT indexed OR NOT described OR NOT EXISTS ${stage}/src/${name}/${name}.m)
    fail("the Octave package does not list ${name}")
  endif()
  # What its Makefile would run: the function built from its folder's source.
  run(0 planned make -n -C ${stage}/src)
  expect_text("${planned}" "-DFRAME_OCTAVE_NAME=${name} -o ../inst/")
  expect_text("${planned}" "/${name}.oct ${name}/${name}.cpp frame/")

  # mexplugins_build takes it from plugins.txt and builds it.
  file(WRITE ${WORK}/mexplugins_build_it.m "
files = mexplugins_build ('${WORK}/mexplugins_build', 'oct', {'${name}'});
addpath ('${WORK}/mexplugins_build');
[passed, total] = test ('${name}', 'quiet', stdout);
printf ('test %s: %d of %d\\n', files{1}, passed, total);
exit (double (passed != total || total == 0));
")
  run(0 output ${OCTAVE} --no-history --no-init-file --path ${copy} ${WORK}/mexplugins_build_it.m)
  expect_text("${output}" "${name}.oct: 6 of 6")
else()
  fail("MODE must be host or octave, not '${MODE}'")
endif()
message(STATUS "scratch_plugin (${MODE}): ${name} built, listed and tested")
