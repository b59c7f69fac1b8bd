function large_range_read (flavour)
  % symunpack of a range whose elements would take 2.4 GB, of which it uses
  % six, in a process capped at 1.5 GB (the caller caps it): the native
  % flavour reads the six; Octave's MEX interface copies the whole range
  % first and cannot, which the MEX flavour names in bytes.
  try
    A = symunpack (1:3e8, 3);
    outcome = mat2str (A);
  catch err
    outcome = err.message;
  end
  expected = struct ("oct", "[1 2 3;2 4 5;3 5 6]", ...
                     "mex", "symunpack: failed to allocate 2400000000 bytes of memory").(flavour);
  printf ("large_range_read, %s flavour: %s\n", flavour, outcome);
  if (! strcmp (outcome, expected))
    printf ("expected: %s\n", expected);
    exit (1);
  end
end
