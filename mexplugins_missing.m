function mexplugins_missing(help_file)
% MEXPLUGINS_MISSING  The error of a plug-in whose compiled function is missing.
%
%   MEXPLUGINS_MISSING(mfilename('fullpath')) is the body of each plug-in's
%   help file <name>.m, which runs only where the compiled function of that
%   name is missing: a MEX file (in Octave also an oct file) of the same
%   name in the same folder takes precedence. It raises the error
%   mexplugins:missingCompiled, naming the compiled file, the folder it is
%   missing from and how to get it.

[folder, name] = fileparts(help_file);
if exist('OCTAVE_VERSION', 'builtin')
  wanted = sprintf('%s.oct or %s.mex', name, name);
  remedy = 'install the mexplugins package (pkg install), or build it with mexplugins_build';
else
  wanted = [name '.' mexext];
  remedy = 'unzip the release archive for this platform here, or build it with mexplugins_build';
end
error('mexplugins:missingCompiled', '%s: the compiled function %s is missing from %s; %s.', ...
      name, wanted, folder, remedy);
end

%!error <nosuch: the compiled function nosuch\.oct or nosuch\.mex is missing from /some/folder; install the mexplugins package> mexplugins_missing ("/some/folder/nosuch")
