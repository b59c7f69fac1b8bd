function missing_compiled (source_dir, oct_dir, functions)
  % A folder that holds a function's help file but not its compiled file, as
  % the wrong platform's archive or a failed build leaves it: any call ends
  % in an error naming the missing file and the remedy, and help shows the
  % text the compiled function shows. Beside its compiled file (oct_dir, where
  % the build puts the help file too) the help file is shadowed.
  names = strsplit (functions, ",");
  for k = 1:numel (names)
    name = names{k};
    lone = tempname ();
    mkdir (lone);
    unwind_protect
      % With what every folder of help files holds beside them.
      copyfile (fullfile (source_dir, name, [name ".m"]), lone);
      copyfile (fullfile (source_dir, "mexplugins_missing.m"), lone);
      addpath (lone);
      % From inside the folder, so that no compiled file in the current one
      % answers instead.
      here = cd (lone);
      check_error (name, lone);
      cd (here);
      lone_help = get_help_text (name);
      rmpath (lone);

      addpath (oct_dir);
      [~, ~, ext] = fileparts (which (name));
      compiled_help = get_help_text (name);
      rmpath (oct_dir);
      if (! strcmp (ext, ".oct"))
        error ("missing_compiled: beside its .oct, %s resolves to %s", name, which (name));
      end
      if (isempty (strfind (lone_help, sprintf ("%s(", upper (name))))
          || ! strcmp (strtrim (lone_help), strtrim (compiled_help)))
        error ("missing_compiled: help %s from the help file alone is not the compiled function's", name);
      end
    unwind_protect_cleanup
      confirm_recursive_rmdir (false, "local");
      rmdir (lone, "s");
    end_unwind_protect
    printf ("%s: the help file alone raises the missing-file error; its help is the compiled one's\n", name);
  end
  printf ("%d passed, 0 failed\n", numel (names));
end

function check_error (name, folder)
  % Without a function, the file is a script, which takes no arguments.
  if (isempty (regexp (fileread (fullfile (folder, [name ".m"])), "^function ", "lineanchors", "once")))
    error (["missing_compiled: %s.m has no body: a help file needs the body that calls " ...
            "mexplugins_missing (CONTRIBUTING.md, Adding a plug-in)"], name);
  end
  expected = sprintf (["%s: the compiled function %s.oct or %s.mex is missing from %s; " ...
                       "install the mexplugins package (pkg install), or build it with mexplugins_build."], ...
                      name, name, name, folder);
  % Whatever the arguments and outputs, the same error.
  calls = {@() feval (name, magic (3)), @() feval (name), @() feval (name, 1, 2, 3)};
  for c = 1:numel (calls)
    try
      calls{c} ();
    catch err
      if (! strcmp (err.message, expected) || ! strcmp (err.identifier, "mexplugins:missingCompiled"))
        error ("missing_compiled: %s without its compiled file gave\n  %s (%s)\nnot\n  %s", ...
               name, err.message, err.identifier, expected);
      end
      continue;
    end
    error ("missing_compiled: %s without its compiled file raised no error", name);
  end
end
