function test_package (archive, name, functions)
  % Installs the package archive into a fresh prefix (never the user's or
  % the system's package lists), loads it and calls each function in
  % `functions` (comma-separated) from the installed files.
  root = tempname ();
  mkdir (root);
  here = pwd ();
  unwind_protect
    cd (root);  % the build folder, on the path as the current one, holds other builds
    pkg ("prefix", fullfile (root, "share"), fullfile (root, "lib"));
    pkg ("local_list", fullfile (root, "octave_packages"));
    pkg ("global_list", fullfile (root, "global_packages"));
    pkg ("install", "-local", "-nodeps", archive);
    pkg ("load", name);
    names = strsplit (functions, ",");
    for k = 1:numel (names)
      check_installed (names{k}, root);
    end
    printf ("%d passed, 0 failed\n", numel (names));
  unwind_protect_cleanup
    cd (here);
    confirm_recursive_rmdir (false, "local");
    rmdir (root, "s");
  end_unwind_protect
end

function check_installed (fname, root)
  file = which (fname);
  if (! strncmp (file, root, numel (root)) || ! strcmp (file(end-3:end), ".mex"))
    error ("test_package: %s resolves to %s, not to the installed .mex", fname, file);
  end
  text = evalc (sprintf ("help %s", fname));
  if (isempty (strfind (text, sprintf ("%s(", upper (fname)))))
    error ("test_package: help %s does not show its help text", fname);
  end
  [call, expected] = known_call (fname);
  actual = call ();
  if (! isequal (actual, expected))
    error ("test_package: %s gives a wrong result", fname);
  end
  printf ("%s: %s\n", fname, file);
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
      error ("test_package: no known call for %s", fname);
  end
end
