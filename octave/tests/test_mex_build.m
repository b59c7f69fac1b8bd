function test_mex_build (outdir, flavour)
  % Builds the plug-ins into a fresh OUTDIR with mexplugins_build in FLAVOUR
  % ("oct" or "mex"), as a user would, and runs each one's tests from there;
  % exits non-zero unless the build printed no warning, left the session's
  % environment as it found it, and every plug-in resolves to its new build
  % and passes its tests.
  if (exist (outdir, "dir"))
    confirm_recursive_rmdir (false, "local");
    rmdir (outdir, "s");
  end
  failed = 0;
  environment = environment_now ();
  lastwarn ("");
  printed = evalc ("files = mexplugins_build (outdir, flavour);");
  printf ("%s", printed);
  % Any warning a user would see; Octave's own functions may raise ones
  % that are off (Octave 11's mkdir, "Octave:mixed-string-concat").
  [message, id] = lastwarn ();
  shown = ! isempty (message) && (isempty (id) || ! strcmp (warning ("query", id).state, "off"));
  if (shown || ! isempty (regexp (printed, "warning", "once", "ignorecase")))
    printf ("mexplugins_build warned: %s\n", message);
    failed++;
  end
  changed = setxor (environment, environment_now ());
  if (! isempty (changed))
    printf ("mexplugins_build changed the environment: %s\n", strjoin (changed, "; "));
    failed++;
  end
  addpath (outdir);
  cd (outdir);  % the current folder comes first: no other build can answer
  for k = 1:numel (files)
    [~, name] = fileparts (files{k});
    if (! strcmp (which (name), files{k}) || ! exist (fullfile (outdir, [name ".m"]), "file"))
      printf ("%s: not the build in %s, or without its help file\n", name, outdir);
      failed++;
      continue;
    end
    [passed, total] = test (name, "quiet", stdout);
    printf ("%s: %d passed, %d failed\n", name, passed, total - passed);
    failed += (total == 0 || passed < total);
  end
  % What the help files call where their compiled functions are missing.
  if (! exist (fullfile (outdir, "mexplugins_missing.m"), "file"))
    printf ("%s holds no mexplugins_missing.m for its help files\n", outdir);
    failed++;
  end
  if (numel (files) == 0 || failed > 0)
    exit (1);
  end
end

function lines = environment_now ()
  % The session's environment as a child process inherits it.
  [status, text] = system ("env");
  if (status != 0)
    error ("test_mex_build: env failed");
  end
  lines = strsplit (strtrim (text), "\n");
end
