function test_package (archive, name, functions, layout)
  % Installs the package archive into a fresh prefix (never the user's or
  % the system's package lists), loads it and calls each function in
  % `functions` (comma-separated) from the installed files; checks what
  % pkg describe lists, what help <package> (Contents.m) and news <package>
  % show, that pkg test and test <function> run the shipped tests and pass,
  % that lookfor finds each function by what it does, and that the demo
  % writes its picture where the user is, not into the package's folder.
  % LAYOUT is where pkg puts the package:
  %   "user"  a per-user install, as a user without privileges gets it:
  %           pkg install -local, the default when not root, under a fresh
  %           HOME; the functions' folder then has its own doc-cache, which
  %           keeps only each function's first sentence for lookfor;
  %   "split" separate prefixes for the shared and the compiled files, the
  %           layout of a global install, with no doc-cache beside the
  %           functions.
  root = tempname ();
  mkdir (root);
  here = pwd ();
  home = getenv ("HOME");
  unwind_protect
    cd (root);  % the build folder, on the path as the current one, holds other builds
    names = strsplit (functions, ",");
    switch (layout)
      case "user"
        install_per_user (archive, root);
      case "split"
        pkg ("prefix", fullfile (root, "share"), fullfile (root, "lib"));
        pkg ("local_list", fullfile (root, "octave_packages"));
        pkg ("global_list", fullfile (root, "global_packages"));
        install_quietly ("-local", "-nodeps", archive);
      otherwise
        error ("test_package: no layout '%s': \"user\" or \"split\"", layout);
    end
    check_description (name, names);
    pkg ("load", name);
    for k = 1:numel (names)
      check_installed (names{k}, root);
    end
    check_doc_cache (names{1}, layout);
    examples = check_contents (name, names);
    check_news (name);
    check_package_tests (name, numel (names), sum (endsWith (examples, ".m")) + 3);
    check_script_test (name);
    check_lookfor (name, names);
    check_demo (name, root);
    printf ("%d functions, %s layout: all checks passed\n", numel (names), layout);
  unwind_protect_cleanup
    cd (here);
    setenv ("HOME", home);
    confirm_recursive_rmdir (false, "local");
    rmdir (root, "s");
  end_unwind_protect
end

function install_per_user (archive, root)
  % Every per-user default follows HOME; the system's package list is kept
  % out, so that no installed package answers for this one.
  setenv ("HOME", root);
  unsetenv ("XDG_DATA_HOME");
  unsetenv ("XDG_CONFIG_HOME");
  if (! strncmp (pkg ("local_list"), root, numel (root)))
    error ("test_package: pkg was used before in this process: its package list %s is not under %s",
           pkg ("local_list"), root);
  end
  pkg ("global_list", fullfile (root, "global_packages"));
  install_quietly ("-local", archive);
end

function install_quietly (varargin)
  % pkg install, which must warn of nothing (the doc-cache of a folder
  % whose files Octave finds no help text in, say).
  text = evalc ("pkg ('install', varargin{:})");
  printf ("%s", text);
  if (! isempty (strfind (text, "warning: ")))
    error ("test_package: pkg install warned:\n%s", text);
  end
end

function check_doc_cache (fname, layout)
  % lookfor reads a folder's doc-cache where there is one, the files where not.
  has_cache = exist (fullfile (fileparts (which (fname)), "doc-cache"), "file") == 2;
  if (has_cache != strcmp (layout, "user"))
    error ("test_package: %s layout, yet the functions' folder %s a doc-cache", layout,
           {"lacks", "has"}{has_cache + 1});
  end
end

function check_installed (fname, root)
  file = which (fname);
  if (! strncmp (file, root, numel (root)) || ! strcmp (file(end-3:end), ".oct"))
    error ("test_package: %s resolves to %s, not to the installed .oct", fname, file);
  end
  text = evalc (sprintf ("help %s", fname));
  if (isempty (strfind (text, sprintf ("%s(", upper (fname)))))
    error ("test_package: help %s does not show its help text", fname);
  end
  % What its help file calls where the .oct is missing.
  if (! strncmp (which ("mexplugins_missing"), root, numel (root)))
    error ("test_package: the package's mexplugins_missing, which %s.m calls, resolves to '%s'", fname, ...
           which ("mexplugins_missing"));
  end
  [call, expected] = known_call (fname);
  actual = call ();
  if (! isequal (actual, expected))
    error ("test_package: %s gives a wrong result", fname);
  end
  [passed, total] = test (fname, "quiet", stdout);
  if (total == 0 || passed != total)
    error ("test_package: test %s: %d of %d passed", fname, passed, total);
  end
  [~, idx] = test (fname, "grabdemo");
  demos = numel (idx) - 1;
  if (demos < 1)
    error ("test_package: demo %s finds no demo", fname);
  end
  for k = 1:demos
    printed = demo_output ("demo", {fname, k});
    if (! isempty (regexp (printed, sprintf ("^%s example %d: failed", fname, k), "lineanchors", "once")))
      error ("test_package: demo %s fails:\n%s", fname, printed);
    end
  end
  printf ("%s: %s, test %s: %d passed, %d demos\n", fname, file, fname, passed, demos);
end

function check_description (name, names)
  text = evalc (sprintf ("pkg describe -verbose %s", name));
  for k = 1:numel (names)
    if (isempty (regexp (text, ["^\\s+" names{k} "$"], "lineanchors", "once")))
      error ("test_package: pkg describe -verbose does not list %s:\n%s", names{k}, text);
    end
  end
  if (isempty (strfind (text, "octave >= ")))
    error ("test_package: pkg describe -verbose shows no dependence on an Octave version");
  end
  description = regexp (text, "^Short description:\n\t([^\n]*)$", "tokens", "once", "lineanchors");
  if (isempty (description) || ! isempty (strfind (description{1}, "  ")))
    error ("test_package: pkg describe shows no description, or one with doubled spaces:\n%s", text);
  end
  % The functions are installed as native ones (.oct): neither the
  % categories they are listed under nor the title calls them MEX files.
  provided = regexp (text, "^Provides:\n(.*)$", "tokens", "once", "lineanchors");
  if (isempty (provided))
    error ("test_package: pkg describe -verbose shows no Provides section:\n%s", text);
  end
  categories = regexp (provided{1}, "^\\S[^\n]*$", "match", "lineanchors");
  title = regexp (description{1}, "^[^,]*", "match", "once");
  if (isempty (categories) || ! all (cellfun (@isempty, regexp (categories, "\\<MEX\\>")))
      || ! isempty (regexp (title, "\\<MEX\\>", "once")))
    error ("test_package: pkg describe -verbose calls the native functions MEX ones:\n%s", text);
  end
end

function examples = check_contents (name, names)
  % help <package> shows its Contents.m: the version, every function of
  % `names`, and the examples, each of which is in examples/ of
  % the package's folder with no other beside it. Returns their names.
  info = pkg ("list", name);
  info = info{1};
  text = evalc (sprintf ("help %s", name));
  if (isempty (strfind (text, sprintf ("Version %s ", info.version))))
    error ("test_package: help %s does not show the version %s:\n%s", name, info.version, text);
  end
  for k = 1:numel (names)
    if (isempty (regexp (text, ["^\\s+" names{k} "\\s+- \\S"], "lineanchors", "once")))
      error ("test_package: help %s does not list %s:\n%s", name, names{k}, text);
    end
  end
  listed = regexp (text, "^\\s*((?:\\w+\\.(?:m|sh), )*\\w+\\.(?:m|sh))$", "tokens", "once", "lineanchors");
  if (isempty (listed))
    error ("test_package: help %s lists no examples:\n%s", name, text);
  end
  listed = sort (strtrim (strsplit (listed{1}, ",")));
  shipped = dir (fullfile (info.dir, "examples"));
  shipped = shipped(! [shipped.isdir] & ! strcmp ({shipped.name}, "doc-cache"));  % pkg's index of the help texts
  if (! isequal (listed, sort ({shipped.name})))
    error ("test_package: help %s lists the examples %s; examples/ of %s holds %s", name,
           strjoin (listed, ", "), info.dir, strjoin ({shipped.name}, ", "));
  end
  % The commands it gives for the package's folder name that folder.
  commands = regexp (text, 'pkg \("list", "\w+"\)\{1\}\.dir', "match");
  if (isempty (commands) || ! all (cellfun (@(c) is_same_file (eval (c), info.dir), commands)))
    error ("test_package: help %s gives no command for the package's folder %s that names it:\n%s", ...
           name, info.dir, text);
  end
  examples = listed;
  printf ("help %s: version %s, %d functions, %d examples, all shipped\n", name, info.version,
          numel (names), numel (examples));
end

function check_news (name)
  info = pkg ("list", name);
  text = evalc (sprintf ("news %s", name));
  if (isempty (strfind (text, sprintf ("%s %s", name, info{1}.version))))
    error ("test_package: news %s does not tell of version %s:\n%s", name, info{1}.version, text);
  end
end

function check_package_tests (name, functions, others)
  % pkg test does not fail on failures: its summary has to be read. Every
  % .m file of the package has tests: each function's help text, and the
  % others (Contents.m, mexplugins_test.m, mexplugins_missing.m, the
  % examples), so that the summary counts none without.
  text = evalc (sprintf ("pkg test %s", name));
  passed = regexp (text, "PASS\\s+(\\d+)", "tokens", "once");
  failed = regexp (text, "FAIL\\s+(\\d+)", "tokens", "once");
  untested = regexp (text, "(\\d+) \\(of (\\d+)\\) \\.m files have no tests", "tokens", "once");
  if (isempty (passed) || isempty (failed) || str2double (passed{1}) == 0
      || str2double (failed{1}) != 0 || isempty (untested) || str2double (untested{1}) != 0
      || str2double (untested{2}) != others + functions)
    error (["test_package: pkg test %s did not run the tests of every .m file (%d functions' and %d others) " ...
            "and pass them all:\n%s"], name, functions, others, text);
  end
  printf ("pkg test %s: %s passed, 0 failed, every .m file tested\n", name, passed{1});
end

function check_lookfor (name, names)
  % The words a user would search for, and a function each must find.
  searches = {"integral image", "summed_area_stack"
              "summed-area table", "summed_area_stack"
              "summed area", "summed_area_stack"
              "covariance", "channel_products"
              "packed symmetric", "sympack"
              "packed symmetric", "symunpack"};
  for k = 1:rows (searches)
    [words, fname] = searches{k, :};
    if (! any (strcmp (names, fname)))
      continue;
    end
    found = lookfor (words);
    if (! any (strcmp (found, fname)))
      error ("test_package: lookfor ('%s') does not find %s", words, fname);
    end
  end
  % The package's name finds its Contents.m, which help <package> shows.
  [found, first] = lookfor (name);
  if (! any (strcmp (found, "Contents") & strncmp (strtrim (first), name, numel (name))))
    error ("test_package: lookfor %s does not find the package's Contents.m: %s", name, strjoin (found, ", "));
  end
end

function check_script_test (name)
  % mexplugins_test.m, in the package's folder and on the path once the
  % package is loaded, runs as a script and passes on the installed
  % functions.
  info = pkg ("list", name);
  file = which ("mexplugins_test");
  if (! strncmp (file, info{1}.dir, numel (info{1}.dir)))
    error ("test_package: mexplugins_test is %s, not in the package's folder %s", file, info{1}.dir);
  end
  demo_output ("source", {file});
  printf ("mexplugins_test: %s passed\n", file);
end

function check_demo (name, root)
  % The installed demo, sourced from a folder of the user's, writes its
  % picture there; sourced from a folder the user cannot write, and by run,
  % which changes into the package's folder, it leaves nothing there and
  % writes to the folder for temporary files; each says where the file
  % went, warns of nothing, and the user stays in their folder.
  info = pkg ("list", name);
  examples = fullfile (info{1}.dir, "examples");
  demo = fullfile (examples, "region_covariance.m");
  user_folder = fullfile (root, "user folder");
  mkdir (user_folder);
  read_only = fullfile (root, "read-only folder");
  mkdir (read_only);
  if (system (sprintf ("chmod a-w '%s'", read_only)) != 0)
    error ("test_package: cannot make %s read-only", read_only);
  end
  unsetenv ("REGION_COVARIANCE_PNG");
  % A folder for temporary files of this test's own: the other layout's
  % test may run at the same time.
  temporary = getenv ("TMPDIR");
  setenv ("TMPDIR", root);
  restore = onCleanup (@() setenv ("TMPDIR", temporary));
  drawn = ! isempty (available_graphics_toolkits ());
  cases = {"source", user_folder, fullfile(user_folder, "region_covariance.png")
           "source", read_only, fullfile(tempdir(), "region_covariance.png")
           "run", user_folder, fullfile(tempdir(), "region_covariance.png")};
  for k = 1:rows (cases)
    [how, folder, picture] = cases{k, :};
    if (strcmp (folder, read_only) && writable (read_only))
      printf ("demo, by %s from a read-only folder: not tried, this user may write it\n", how);
      continue;
    end
    cd (folder);
    if (exist (picture, "file"))
      delete (picture);
    end
    printed = demo_output (how, {demo});
    if (! is_same_file (pwd (), folder))
      error ("test_package: %s of the demo left the user in %s, not %s", how, pwd (), folder);
    end
    if (! isempty (dir (fullfile (examples, "*.png"))))
      error ("test_package: %s of the demo wrote into the package's folder %s", how, examples);
    end
    if (drawn && (! exist (picture, "file") || isempty (strfind (printed, ["picture: " picture]))))
      error ("test_package: %s of the demo in %s did not write %s, or did not say so:\n%s", how, folder,
             picture, printed);
    end
    if (! isempty (strfind (printed, "warning")))
      error ("test_package: %s of the demo in %s warned:\n%s", how, folder, printed);
    end
    printf ("demo, by %s in %s: %s\n", how, folder, {"no graphics toolkit, no picture", picture}{drawn + 1});
  end
  cd (user_folder);
end

function yes = writable (folder)
  % Whether this process may make a file in folder.
  trial = fullfile (folder, "trial");
  fid = fopen (trial, "w");
  yes = fid >= 0;
  if (yes)
    fclose (fid);
    delete (trial);
  end
end

function printed = demo_output (how, arguments)
  % The text of how (arguments{:}): a demo, or a script sourced or run in a
  % workspace of its own, where its variables stay.
  printed = evalc ("feval (how, arguments{:});");
  close all;
end

function [call, expected] = known_call (fname)
  % One small call per function with its documented result.
  switch (fname)
    case "sympack"
      call = @() sympack ([4 2 1; 2 5 3; 1 3 6]);
      expected = [4; 2*1.4142; 1.4142; 5; 3*1.4142; 6];
    case "symunpack"
      call = @() symunpack (int32 ([1; 2; 3; 4; 5; 6]), 3);
      expected = int32 ([1 2 3; 2 4 5; 3 5 6]);
    case "summed_area_stack"
      call = @() summed_area_stack ([1 2 3; 4 5 6]);
      expected = [0 0 0 0; 0 1 3 6; 0 5 12 21];
    case "channel_products"
      call = @() channel_products (reshape ([2 3 5], 1, 1, 3));
      expected = reshape ([4 6 10 9 15 25], 1, 1, 6);
    otherwise
      error ("test_package: no known call for %s: add one to octave/package/test_package.m", fname);
  end
end
