function run_test_file (file)
  % Runs the %! blocks of one test file and exits non-zero unless all pass.
  [passed, total] = test (file, "normal", stdout);
  printf ("%d passed, %d failed\n", passed, total - passed);
  if (total == 0 || passed < total)
    exit (1);
  end
end
