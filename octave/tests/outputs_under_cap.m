function outputs_under_cap (flavour)
  % Outputs that fit once but not twice into an address space capped at
  % 3 GB (the caller caps it): the native flavour returns them; Octave copies
  % a MEX result after the call, so the MEX flavour refuses them, naming the
  % function and the output's bytes as for an output it cannot create.
  cases = {"summed_area_stack (zeros (12000, 12000))", [12001 12001], ...
           "summed_area_stack: failed to allocate 1152192008 bytes of memory"
           "sympack (zeros (0, 20000))", [200010000 1], ...
           "sympack: failed to allocate 1600080000 bytes of memory"};
  failed = 0;
  for k = 1:rows (cases)
    [call, dims, refusal] = cases{k, :};
    try
      outcome = mat2str (size (eval (call)));
    catch err
      outcome = err.message;
    end
    expected = struct ("oct", mat2str (dims), "mex", refusal).(flavour);
    printf ("%s, %s flavour: %s\n", call, flavour, outcome);
    if (! strcmp (outcome, expected))
      printf ("  expected: %s\n", expected);
      failed++;
    end
  end
  if (failed > 0)
    exit (1);
  end
end
