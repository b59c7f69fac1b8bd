function run_test_file (name)
  % Runs the %! blocks of one function's help file, as "test name" does, and
  % exits non-zero unless all pass: test() counts a failed block marked as a
  % known bug as not passed, but its own summary would not call it a failure.
  [passed, total] = test (name, "normal", stdout);
  printf ("%s: %d passed, %d failed\n", name, passed, total - passed);
  if (total == 0 || passed < total)
    exit (1);
  end
end
