function kib = resident_kib ()
  % The process's resident memory in KiB, for the tests that repeat calls
  % and check that it stays flat (4 KiB pages).
  fields = str2num (fileread ("/proc/self/statm"));
  kib = fields(2) * 4;
end
