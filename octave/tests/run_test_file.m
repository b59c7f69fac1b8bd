function run_test_file (name)
  % Runs the %! blocks of one function's help file, as "test name" does, and
  % exits non-zero unless all pass: test() counts a failed block marked as a
  % known bug as not passed, but its own summary would not call it a failure.
  % A compiled function's help file must also have demos, which "demo name" runs
  % without stopping at a failure: each must run to its end.
  [passed, total] = test (name, "normal", stdout);
  printf ("%s: %d passed, %d failed\n", name, passed, total - passed);
  failed = total == 0 || passed < total;
  [~, idx] = test (name, "grabdemo");
  demos = max (numel (idx) - 1, 0);
  if (exist (name) == 3 && demos < 1)  % a compiled function's help file
    printf ("%s: no demo\n", name);
    failed = true;
  end
  here = pwd ();
  folder = tempname ();
  mkdir (folder);
  cd (folder);  % where a demo's files go
  unwind_protect
    for k = 1:demos
      printed = evalc ("demo (name, k)");
      printf ("%s", printed);
      failed = failed || ! isempty (regexp (printed, sprintf ("^%s example %d: failed", name, k), ...
                                            "lineanchors", "once"));
      close all;
    end
  unwind_protect_cleanup
    cd (here);
    confirm_recursive_rmdir (false, "local");
    rmdir (folder, "s");
  end_unwind_protect
  printf ("%s: %d demos run\n", name, demos);
  if (failed)
    exit (1);
  end
end
