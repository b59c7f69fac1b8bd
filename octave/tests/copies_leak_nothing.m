function copies_leak_nothing (plugins)
  % Calls whose arguments Octave keeps as no block of their own (a range, a
  % complex array, a diagonal matrix), which an interface must copy or
  % compute, tens of thousands of times: Octave's resident memory must stay
  % flat. PLUGINS, the build's plug-ins (comma-separated), must each have
  % calls here, and there must be no others.
  r = 1:6;
  z = complex (rand (3, 4, 2), 1);
  calls = {@() sympack (complex ([1 2; 3 4], 1)), @() sympack (eye (3)), @() symunpack (r, 3), ...
           @() symunpack (z, 2), @() summed_area_stack (z), @() summed_area_stack (0:0.5:4), ...
           @() channel_products (z), @() channel_products (eye (4))};
  names = regexp (cellfun (@func2str, calls, "UniformOutput", false), "^@\\(\\) *([a-z][a-z0-9_]*)", "tokens", "once");
  expect_table_covers (unique ([names{:}]), plugins, "octave/tests/copies_leak_nothing.m");
  rounds = 20000;
  for round = 1:2
    if (round == 2)
      before = resident_kib ();
    end
    for k = 1:rounds
      for c = 1:numel (calls)
        calls{c} ();
      end
    end
  end
  grown = resident_kib () - before;
  printf ("copies_leak_nothing: %d calls, resident memory grew by %d KiB\n", rounds * numel (calls), grown);
  if (grown > 256)
    exit (1);
  end
end
