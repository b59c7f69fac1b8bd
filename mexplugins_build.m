function files = mexplugins_build(outdir, flavour, names)
% MEXPLUGINS_BUILD  Build the plug-ins with the host's own compiler command.
%
%   MEXPLUGINS_BUILD(OUTDIR) compiles every plug-in that plugins.txt (beside
%   this file) lists with the host it runs in (GNU Octave or MATLAB), puts
%   each with its help file <name>.m in OUTDIR (created if missing) and
%   prints what it built. Add OUTDIR to the path to use them; in Octave,
%   "test sympack" then runs sympack's tests. MEXPLUGINS_BUILD() builds
%   into the folder of this file when the help files stand there (an
%   unzipped release folder), and otherwise into the folder build-mex
%   beside it (the sources).
%
%   In a folder that holds the help files, build into that folder itself,
%   MEXPLUGINS_BUILD(PWD): each help file <name>.m is also a function that
%   raises an error when its compiled file is missing beside it, and the
%   current folder comes before the path, so one built into another folder
%   would be shadowed there. A compiled file beside its help file is the
%   one called.
%
%   In Octave, MEXPLUGINS_BUILD(OUTDIR, 'oct') (the default) builds native
%   Octave functions, <name>.oct, whose results Octave takes over without
%   copying them; MEXPLUGINS_BUILD(OUTDIR, 'mex') builds MEX files,
%   <name>.mex, through Octave's MEX interface. MATLAB builds MEX files only.
%   The first argument is always the folder: MEXPLUGINS_BUILD('mex') builds
%   into a folder named mex (native functions, in Octave).
%
%   MEXPLUGINS_BUILD(OUTDIR, FLAVOUR, NAMES) builds only the plug-ins NAMES
%   (a name or a cell array of names), each of which plugins.txt must list;
%   FLAVOUR may be [] for the default.
%
%   FILES = MEXPLUGINS_BUILD(...) returns the built files.
%
%   Each plug-in is compiled from the .cpp files of its folder and of frame/,
%   with the flags of frame/flags.txt (C++17, and no contraction of
%   multiplications and additions into fused operations, which would change
%   results); a native Octave function also with those of
%   octave/oct_flags.txt.
%
%   Octave: mkoctfile, with Octave's C++ interface ('oct') or its MEX
%   interface ('mex').
%   MATLAB: MATLAB's mex with the C++ compiler chosen by mex -setup C++
%   (Microsoft Visual C++ or MinGW-w64 on Windows, Clang or GCC elsewhere),
%   the 32-bit array interface the plug-ins are written to
%   (-compatibleArrayDims) and MATLAB's own API-version source in place of
%   frame/exports.cpp.
%
%   See also MEX.

root = fileparts(mfilename('fullpath'));
plugins = listed_plugins(root);
if nargin < 1 || isempty(outdir)
  if isempty(help_files_beside(root, plugins))
    outdir = fullfile(root, 'build-mex');
  else
    outdir = root;
  end
end
in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if nargin < 2 || isempty(flavour)
  if in_octave
    flavour = 'oct';
  else
    flavour = 'mex';
  end
end
if ~any(strcmp(flavour, {'oct', 'mex'})) || (~in_octave && ~strcmp(flavour, 'mex'))
  error('mexplugins_build: no flavour ''%s'' here; Octave builds ''oct'' or ''mex'', MATLAB ''mex''', flavour);
end
if ~exist(outdir, 'dir')
  [made, message] = mkdir(outdir);
  if ~made
    error('mexplugins_build: cannot create %s: %s', outdir, message);
  end
end

if nargin >= 3 && ~isempty(names)
  names = cellstr(names);
  unlisted = setdiff(names, plugins);
  if ~isempty(unlisted)
    error('mexplugins_build: plugins.txt does not list %s', strjoin(unlisted, ', '));
  end
  plugins = names;
end
kernel_flags = flags_of(fullfile(root, 'frame', 'flags.txt'));
if in_octave
  host = ['Octave ' OCTAVE_VERSION];
  options = octave_options(root, flavour, kernel_flags);
  if strcmp(flavour, 'mex')
    % Octave 10's mex and later ones also compile a C source of their own,
    % whose symbol Octave looks up before it loads a .mex: the C++-only
    % flags go to the C++ compiler alone, through CXXFLAGS, and leave it
    % visible.
    saved_cxxflags = getenv('CXXFLAGS');
    restore = onCleanup(@() restore_env('CXXFLAGS', saved_cxxflags)); %#ok<NASGU>
    setenv('CXXFLAGS', strjoin([{strtrim(mkoctfile('-p', 'CXXFLAGS'))}, kernel_flags, {'-fvisibility=hidden'}], ' '));
  end
else
  host = ['MATLAB ' version];
  options = matlab_options(root, kernel_flags);
end

files = cell(1, numel(plugins));
for k = 1:numel(plugins)
  name = plugins{k};
  sources = [cpp_files(fullfile(root, name)), cpp_files(fullfile(root, 'frame'))];
  if ~in_octave
    % MATLAB's mex adds its own definition of the version query.
    sources = sources(cellfun(@isempty, regexp(sources, '[\\/]frame[\\/]exports\.cpp$', 'once')));
  end
  fprintf('mexplugins_build: %s from %d sources\n', name, numel(sources));
  if in_octave
    target = fullfile(outdir, [name '.' flavour]);
    if strcmp(flavour, 'oct')
      build_oct(root, name, target, options, sources);
    else
      mex(options{:}, '-o', target, sources{:});
    end
  else
    mex(options{:}, '-outdir', outdir, '-output', name, sources{:});
    target = fullfile(outdir, [name '.' mexext]);
  end
  [copied, message] = copyfile(fullfile(root, name, [name '.m']), outdir);
  if ~copied
    error('mexplugins_build: cannot copy the help file of %s: %s', name, message);
  end
  files{k} = target;
end
% What the help files call where a compiled function is missing (already
% there when the build goes into this folder itself).
if ~same_folder(root, outdir)
  [copied, message] = copyfile(fullfile(root, 'mexplugins_missing.m'), outdir);
  if ~copied
    error('mexplugins_build: cannot copy mexplugins_missing.m: %s', message);
  end
end

fprintf('mexplugins_build: built with %s in %s:\n', host, outdir);
for k = 1:numel(plugins)
  fprintf('  %s  (help: %s.m)\n', files{k}, plugins{k});
end
shadowing = help_files_beside(root, plugins);
if ~isempty(shadowing) && ~same_folder(root, outdir)
  fprintf(['mexplugins_build: %s holds the help files %s, which answer for these functions ' ...
           'where that folder is the current one or comes before %s on the path; ' ...
           'to call them from there, build into that folder: mexplugins_build(''%s'')\n'], ...
          root, strjoin(shadowing, ', '), outdir, root);
end
if nargout == 0
  clear files
end
end

function names = listed_plugins(root)
% The plug-ins plugins.txt lists, one a line: the name, then perhaps a word
% for the build; '#' starts a comment.
lines = regexp(fileread(fullfile(root, 'plugins.txt')), '[^\r\n]*', 'match');
names = {};
for k = 1:numel(lines)
  name = regexp(lines{k}, '^[a-z][a-z0-9_]*', 'match', 'once');
  if ~isempty(name)
    names{end + 1} = name; %#ok<AGROW>
  end
end
end

function names = help_files_beside(root, plugins)
% The help files <name>.m of these plug-ins in root itself, as an unzipped
% release folder holds them beside the compiled files.
names = {};
for k = 1:numel(plugins)
  if exist(fullfile(root, [plugins{k} '.m']), 'file')
    names{end + 1} = [plugins{k} '.m']; %#ok<AGROW>
  end
end
end

function same = same_folder(a, b)
% Whether two names of folders name the same one.
here = pwd();
restore = onCleanup(@() cd(here)); %#ok<NASGU>
cd(a);
a = pwd();
cd(b);
same = strcmp(a, pwd());
end

function restore_env(name, value)
% Octave's mkoctfile takes an empty variable for an unset one.
if isempty(value)
  unsetenv(name);
else
  setenv(name, value);
end
end

function flags = flags_of(file)
% The flags of a flags file, one a line.
flags = regexp(fileread(file), '^-\S*', 'match', 'lineanchors');
end

function options = octave_options(root, flavour, kernel_flags)
% Octave's binding of the frame for the flavour, its entry points only, the
% threads of the fan-out. A native function's flags are those of
% octave/oct_flags.txt.
if strcmp(flavour, 'oct')
  options = [{['-I' root]}, kernel_flags, flags_of(fullfile(root, 'octave', 'oct_flags.txt'))];
  exports = 'octave_oct.map';
else
  options = {['-I' root], '-O3', '-pthread', '-DFRAME_HOST_OCTAVE'};
  exports = 'octave_mex.map';
end
if isunix() && ~ismac()
  options{end + 1} = ['-Wl,--version-script=' fullfile(root, 'frame', 'link', exports)];
end
end

function build_oct(root, name, target, options, sources)
% A native function's help is a doc string made of its help text.
tools = fullfile(root, 'octave', 'tools');
help_dir = tempname();
mkdir(help_dir);
addpath(tools);
cleanup = onCleanup(@() forget_folders(tools, help_dir));
octave_help_header(fullfile(root, name, [name '.m']), fullfile(help_dir, 'octave_help.h'));
if ismac()
  % Apple's linker takes the one export itself, underscored, where GNU's
  % takes the version script.
  options{end + 1} = ['-Wl,-exported_symbol,_G' name];
end
[output, status] = mkoctfile(options{:}, ['-I' help_dir], ['-DFRAME_OCTAVE_NAME=' name], ...
                             '-o', target, sources{:});
if status ~= 0
  error('mexplugins_build: building %s failed:\n%s', name, output);
end
end

function forget_folders(tools, help_dir)
rmpath(tools);
confirm_recursive_rmdir(false, 'local');
rmdir(help_dir, 's');
end

function options = matlab_options(root, kernel_flags)
% Written to the documented interface of MATLAB's mex (compiler variables
% extended with $VAR); not run by this project's tests.
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(compiler)
  error('mexplugins_build: no C++ compiler is set up for mex; run mex -setup C++');
end
manufacturer = compiler(1).Manufacturer;
if strcmp(manufacturer, 'Microsoft')
  % Microsoft's compiler reads COMPFLAGS; /fp:precise without contraction
  % (frame/compiler.hpp turns it off also where cl would contract), and its
  % own C++ and thread runtimes, which MATLAB ships; mex's own exception
  % model, under which a host error may pass through the plug-in's frames.
  options = {'-compatibleArrayDims', '-O', ['-I' root], 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
  return
end
if ~any(strcmp(manufacturer, {'GNU', 'Apple'}))
  error(['mexplugins_build: the plug-ins need Microsoft Visual C++, GCC or Clang, not %s; ' ...
         'choose one with mex -setup C++'], compiler(1).Name);
end
options = {'-compatibleArrayDims', '-O', ['-I' root], ...
           ['CXXFLAGS=$CXXFLAGS ' strjoin(kernel_flags, ' ') ' -fvisibility=hidden']};
if ispc
  % GCC's C++ and thread runtimes go into the plug-in, which then needs no
  % MinGW DLL on the path.
  options{end + 1} = 'LDFLAGS=$LDFLAGS -static';
elseif ~ismac
  options{end + 1} = 'LDFLAGS=$LDFLAGS -pthread';
end
end

function files = cpp_files(folder)
listing = dir(fullfile(folder, '*.cpp'));
names = sort({listing.name});
files = cell(1, numel(names));
for k = 1:numel(names)
  files{k} = fullfile(folder, names{k});
end
end
