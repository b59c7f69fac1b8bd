function results = batch_descriptors (folder, varargin)
% BATCH_DESCRIPTORS  Covariance descriptors of every image in a folder, over all cores.
%   RESULTS = batch_descriptors (FOLDER) computes covariance_descriptors
%   of each image file in FOLDER (.png, .jpg, .jpeg, .tif, .tiff, .bmp,
%   .pgm, .ppm), one process per core: in Octave with parcellfun of the
%   parallel package (Debian: octave-parallel), in MATLAB with parfor over
%   the open parallel pool's workers, and as a plain loop where no pool is
%   open or the parallel package is missing. RESULTS is a struct array, one
%   element per image in the order of the file names, with the fields
%   file (the name), size ([rows columns]), corners and descriptors (as
%   covariance_descriptors returns them) and error ('' for every image
%   computed; see 'unreadable').
%
%   batch_descriptors (FOLDER, NAME, VALUE, ...) with
%     'processes'  how many processes compute at once (Octave; default
%                  nproc ("current"), the CPUs this process may run on,
%                  whatever OMP_NUM_THREADS says; 1: a plain loop)
%     'window'     the windows' side in pixels (default 32)
%     'shard'      [K N]: only the K-th of N shares of the files, the
%                  files K, K+N, K+2N, ... in name order, for one process
%                  of a scheduler's job array
%     'output'     a folder, which must exist: each image's result is
%                  saved there as <file name>.mat (MATLAB's v7 format) as
%                  soon as it is computed, written under a temporary name
%                  and renamed when whole. An image whose file is there
%                  already is not computed again: its result is read
%                  from the file (the batch says how many), so a shard
%                  that was stopped can be run again to finish.
%                  collect_descriptors reads the folder back.
%     'unreadable' 'stop' (default): an image that cannot be read or
%                  computed ends the batch with an error that names its
%                  file and gives the reader's message (in one process
%                  at once, over processes when the others are done);
%                  the files of the images done are kept. 'skip': the
%                  batch goes on, and the image's element of RESULTS
%                  holds the message in error, with no size, corners or
%                  descriptors, and no file in 'output'
%
%   Every option, FOLDER and the output folder are checked before the
%   first image; a FOLDER without image files is an error, a shard
%   without files gives an empty RESULTS.
%
%   In Octave, start it with OMP_NUM_THREADS=1 in the environment:
%   imread's decoder (GraphicsMagick) otherwise starts an OpenMP thread per
%   CPU in every process, which spin after each image and take most of the
%   machine once there are several processes.
%
%   The plug-ins keep nothing from one call to the next, so every process
%   computes the same bits for an image, and shards need nothing shared:
%   each writes its own files.
%
%   Example, in Octave with the functions on the path and examples/ the
%   current folder:
%     r = batch_descriptors ('photos', 'output', 'descriptors');
%     printf ('%d images, %d windows\n', numel (r), sum (arrayfun (@(e) rows (e.corners), r)));
  if isstruct (folder)
    % A step for this function's own helpers: one image, in a process of
    % the pool (which finds this function on the path, where it would
    % find no function local to it); for collect_descriptors, the
    % listing and the reading of saved results.
    request = folder;
    if isfield (request, 'list')
      results = image_files (request.list);
    elseif isfield (request, 'saved')
      results = saved_results (request.saved, request.files);
    else
      results = one_image (request);
    end
    return;
  end
  options = struct ('processes', [], 'window', 32, 'shard', [1 1], 'output', '', 'unreadable', 'stop');
  if mod (numel (varargin), 2) ~= 0
    error ('batch_descriptors: options come in pairs of a name and a value');
  end
  for k = 1:2:numel (varargin)
    name = varargin{k};
    if isstring (name)
      name = char (name);
    end
    if ~ischar (name) || ~isfield (options, lower (name))
      error ('batch_descriptors: unknown option ''%s''', num2str (varargin{k}));
    end
    options.(lower (name)) = varargin{k + 1};
  end
  options = checked (options);
  folder = folder_name (folder, 'FOLDER');
  files = image_files (folder);
  if isempty (files)
    error ('batch_descriptors: FOLDER %s holds no image files (%s)', folder, strjoin (image_extensions (), ', '));
  end
  files = files(options.shard(1):options.shard(2):end);
  output = options.output;
  stop = strcmp (options.unreadable, 'stop');

  % The images whose files a run before this one left.
  done = false (1, numel (files));
  if ~isempty (output)
    done = cellfun (@(f) exist (fullfile (output, [f '.mat']), 'file') == 2, files);
    if any (done)
      fprintf ('batch_descriptors: %d of %d images have their files in %s already: not computed again\n', ...
               sum (done), numel (files), output);
    end
  end
  todo = find (~done);
  jobs = struct ('path', cellfun (@(f) fullfile (folder, f), files(todo), 'UniformOutput', false), ...
                 'file', files(todo), 'window', options.window, 'output', output);
  % A handle to a function of its own file: parcellfun's processes look
  % it up on the path.
  describe = @(job) batch_descriptors (job);

  workers = 0;
  if exist ('OCTAVE_VERSION', 'builtin')
    processes = options.processes;
    if isempty (processes)
      processes = nproc ("current");
    end
    processes = min (processes, numel (jobs));
    if processes > 1 && ~has_parcellfun ()
      warning ('batch_descriptors: no parallel package (Debian: octave-parallel); one process');
      processes = 1;
    end
    % Octave's imread decodes with GraphicsMagick, whose OpenMP threads,
    % one per CPU in each process, spin after every image: over many
    % processes they take most of the machine. OpenMP reads its setting
    % when Octave starts, so only the caller can set it.
    if processes > 1 && isempty (getenv ('OMP_NUM_THREADS'))
      warning ('batch_descriptors:openmp', ...
               ['batch_descriptors: start Octave with OMP_NUM_THREADS=1 for batches over processes: ' ...
                'imread''s OpenMP threads, one per CPU in every process, spin after each image']);
      warning ('off', 'batch_descriptors:openmp');  % once a session
    end
  else
    % The open pool's workers, or none: a pool is the user's to open, and
    % to size, with parpool.
    processes = 1;
    if exist ('gcp', 'file')
      pool = gcp ('nocreate');
      if ~isempty (pool)
        workers = pool.NumWorkers;
      end
    end
  end
  % Each image's own error comes back as its result's, so its message is
  % the reader's in any process; the handler only sees a process that
  % could not run the step at all.
  computed = cell (1, numel (jobs));
  if processes > 1
    lost = @(failure, job) struct ('file', job.file, 'size', [], 'corners', [], 'descriptors', [], ...
                                   'error', failure.message);
    computed = parcellfun (processes, describe, num2cell (jobs), 'UniformOutput', false, ...
                           'ErrorHandler', lost, 'VerboseLevel', 0);
  elseif workers > 0
    parfor (k = 1:numel (jobs), workers)
      computed{k} = describe (jobs(k));
    end
  else
    for k = 1:numel (jobs)
      computed{k} = describe (jobs(k));
      if stop && ~isempty (computed{k}.error)
        break;
      end
    end
  end
  for k = 1:numel (computed)
    if stop && ~isempty (computed{k}) && ~isempty (computed{k}.error)
      error ('batch_descriptors: %s: %s', jobs(k).path, computed{k}.error);
    end
  end

  results = no_results ();
  if ~isempty (todo)
    results(todo) = [computed{:}];
  end
  if any (done)
    saved = cellfun (@(f) fullfile (output, [f '.mat']), files(done), 'UniformOutput', false);
    results(find (done)) = saved_results (saved, files(done));
  end
end

function results = no_results ()
  results = struct ('file', {}, 'size', {}, 'corners', {}, 'descriptors', {}, 'error', {});
end

function options = checked (options)
  % Every option's value, with a message that names it.
  p = options.processes;
  if ~isempty (p) && ~(isnumeric (p) && isreal (p) && isscalar (p) && p >= 1 && p == fix (p) && isfinite (p))
    error ('batch_descriptors: ''processes'' must be a whole number of 1 or more');
  end
  w = options.window;
  if ~(isnumeric (w) && isreal (w) && isscalar (w) && w >= 2 && w == fix (w) && isfinite (w))
    error ('batch_descriptors: ''window'' must be a whole number of 2 or more');
  end
  s = options.shard;
  if ~(isnumeric (s) && isreal (s) && numel (s) == 2) || any (s ~= fix (s)) || s(2) < 1 || s(1) < 1 || s(1) > s(2)
    error ('batch_descriptors: ''shard'' must be [K N] with 1 <= K <= N');
  end
  options.shard = double (s);
  u = options.unreadable;
  if isstring (u)
    u = char (u);
  end
  if ~ischar (u) || ~any (strcmpi (u, {'stop', 'skip'}))
    error ('batch_descriptors: ''unreadable'' must be ''stop'' or ''skip''');
  end
  options.unreadable = lower (u);
  if ~(ischar (options.output) && isempty (options.output))
    output = folder_name (options.output, '''output''');
    if exist (output, 'file') && ~exist (output, 'dir')
      error ('batch_descriptors: ''output'': %s is a file, not a folder', output);
    elseif ~exist (output, 'dir')
      error ('batch_descriptors: ''output'': no folder %s (make it first)', output);
    end
    % Written to and removed: the rights of the folder alone need not say
    % (ACLs, read-only mounts, root).
    probe = fullfile (output, sprintf ('.batch_descriptors_%d.probe', process_id ()));
    fid = fopen (probe, 'w');
    if fid < 0
      error ('batch_descriptors: ''output'': cannot write in %s', output);
    end
    fclose (fid);
    delete (probe);
    options.output = output;
  end
end

function name = folder_name (name, what)
  % MATLAB's strings (double quotes) as well as character arrays.
  if isstring (name) && isscalar (name)
    name = char (name);
  end
  if ~ischar (name) || isempty (name) || size (name, 1) ~= 1
    error ('batch_descriptors: %s must be the name of a folder', what);
  end
end

function result = one_image (job)
  % An image's result, its file written when there is an output folder;
  % an error in place of the result gives its message.
  result = struct ('file', job.file, 'size', [], 'corners', [], 'descriptors', [], 'error', '');
  try
    [descriptors, corners] = covariance_descriptors (job.path, job.window);
    info = imfinfo (job.path);
    result.size = [info(1).Height, info(1).Width];
    result.corners = corners;
    result.descriptors = descriptors;
    if ~isempty (job.output)
      % Renamed only when whole: a killed process leaves a hidden
      % partial file, never a .mat file that a rerun would take as done.
      target = fullfile (job.output, [job.file '.mat']);
      partial = fullfile (job.output, sprintf ('.%s.%d.mat', job.file, process_id ()));
      save (partial, '-struct', 'result', '-v7');
      if exist ('OCTAVE_VERSION', 'builtin')
        rename (partial, target);
      else
        movefile (partial, target, 'f');
      end
    end
  catch failure
    result = struct ('file', job.file, 'size', [], 'corners', [], 'descriptors', [], 'error', failure.message);
  end
end

function results = saved_results (paths, files)
  % The results that runs before this one saved, of the images FILES.
  results = no_results ();
  fields = fieldnames (results);
  for k = 1:numel (paths)
    result = load (paths{k});
    if ~isequal (sort (fieldnames (result)), sort (fields)) || ~isequal (result.file, files{k})
      error ('batch_descriptors: %s is not the result of %s that batch_descriptors saves', paths{k}, files{k});
    end
    results(k) = orderfields (result, fields);  % load gives them in its own order
  end
end

function id = process_id ()
  if exist ('OCTAVE_VERSION', 'builtin')
    id = getpid ();
  else
    id = feature ('getpid');
  end
end

function files = image_files (folder)
  % The image files of the folder, by name.
  if ~exist (folder, 'dir')
    error ('batch_descriptors: no folder %s', folder);
  end
  listing = dir (folder);
  listing = listing(~[listing.isdir]);
  names = {listing.name};
  [~, ~, extensions] = cellfun (@fileparts, names, 'UniformOutput', false);
  files = sort (names(ismember (lower (extensions), image_extensions ())));
end

function known = image_extensions ()
  known = {'.png', '.jpg', '.jpeg', '.tif', '.tiff', '.bmp', '.pgm', '.ppm'};
end

function yes = has_parcellfun ()
  yes = exist ('parcellfun') ~= 0;
  if ~yes
    try
      pkg ('load', 'parallel');
      yes = exist ('parcellfun') ~= 0;
    catch
      yes = false;
    end
  end
end

%!test  # a folder of two images in a plain loop: each image's covariance_descriptors, in name order
%! folder = tempname ();
%! mkdir (folder);
%! unwind_protect
%!   rand ("state", 2);
%!   imwrite (uint8 (255 * rand (48, 40, 3)), fullfile (folder, "b.png"));
%!   imwrite (uint8 (255 * rand (40, 40)), fullfile (folder, "a.png"));
%!   results = batch_descriptors (folder, "processes", 1, "window", 16);
%!   assert ({results.file}, {"a.png", "b.png"});
%!   for k = 1:2
%!     [D, corners] = covariance_descriptors (fullfile (folder, results(k).file), 16);
%!     assert (results(k).descriptors, D);
%!     assert (results(k).corners, corners);
%!   end
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
