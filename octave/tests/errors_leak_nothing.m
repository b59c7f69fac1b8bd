function errors_leak_nothing (plugins)
  % Calls that end in an error, thousands of times over: count errors,
  % refusals the plug-ins decide and refused allocations of outputs and of
  % an input's copy (the caller caps the process's address space). Octave's resident memory must stay flat: every
  % exit frees what the call made. (evalc itself grows Octave's memory, so
  % the printed warning is not among them.) PLUGINS, the build's plug-ins
  % (comma-separated), must each have calls here, and there must be no others.
  calls = {@() sympack (), @() sympack ({1}), @() symunpack ([1 2 3], -1), ...
           @() channel_products (ones (2, 2, 2), 1), @() summed_area_stack (true (2)), ...
           @() sympack (zeros (0, 46340)), @() summed_area_stack (zeros (0, 40000, 20000)), ...
           @() channel_products (zeros (1, 1100, 1000)), @() summed_area_stack (1:5e8)};
  names = regexp (cellfun (@func2str, calls, "UniformOutput", false), "^@\\(\\) *([a-z][a-z0-9_]*)", "tokens", "once");
  expect_table_covers (unique ([names{:}]), plugins, "octave/tests/errors_leak_nothing.m");
  refused = 0;
  for round = 1:2
    if (round == 2)
      before = resident_kib ();
    end
    for k = 1:3000
      for c = 1:numel (calls)
        try
          calls{c} ();
        catch err
          refused += (round == 2 && ! isempty (strfind (err.message, "failed to allocate")));
        end
      end
    end
  end
  grown = resident_kib () - before;
  printf ("errors_leak_nothing: %d calls, %d refused allocations, resident memory grew by %d KiB\n", ...
          3000 * numel (calls), refused, grown);
  if (refused != 4 * 3000 || grown > 256)
    exit (1);
  end
end
