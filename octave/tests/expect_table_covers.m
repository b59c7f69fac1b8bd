function expect_table_covers (names, plugins, file)
  % A table of calls against the build's plug-ins: every plug-in of PLUGINS
  % (comma-separated, as plugins.txt lists them) must be among NAMES, the
  % functions the table calls, and every one of NAMES among them. Exits
  % non-zero otherwise, naming the plug-in and FILE, where its calls go.
  listed = strsplit (plugins, ",");
  missing = setdiff (listed, names);
  unlisted = setdiff (names, listed);
  for k = 1:numel (missing)
    printf ("no calls of %s: add some to %s\n", missing{k}, file);
  end
  for k = 1:numel (unlisted)
    printf ("%s calls %s, which plugins.txt does not list\n", file, unlisted{k});
  end
  if (! isempty (missing) || ! isempty (unlisted))
    exit (1);
  end
end
