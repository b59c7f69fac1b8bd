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
%   covariance_descriptors returns them).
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
%                  also saved there, as <file name>.mat (MATLAB's v7 format)
%
%   In Octave, start it with OMP_NUM_THREADS=1 in the environment:
%   imread's decoder (GraphicsMagick) otherwise starts an OpenMP thread per
%   CPU in every process, which spin after each image and take most of the
%   machine once there are several processes.
%
%   An image that cannot be read ends the batch with an error that names
%   its file and gives the reader's message.
%
%   The plug-ins keep nothing from one call to the next, so every process
%   computes the same bits for an image, and shards need nothing shared:
%   each writes its own files.
%
%   Example, in Octave with the functions on the path and examples/ the
%   current folder:
%     r = batch_descriptors ('photos', 'output', 'descriptors');
%     printf ('%d images, %d windows\n', numel (r), sum (arrayfun (@(e) rows (e.corners), r)));
  options = struct ('processes', [], 'window', 32, 'shard', [1 1], 'output', '');
  if mod (numel (varargin), 2) ~= 0
    error ('batch_descriptors: options come in pairs of a name and a value');
  end
  % MATLAB's strings (double quotes) as well as character arrays.
  folder = char (folder);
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
  options.output = char (options.output);
  shard = options.shard;
  if numel (shard) ~= 2 || any (shard ~= fix (shard)) || shard(2) < 1 || shard(1) < 1 || shard(1) > shard(2)
    error ('batch_descriptors: ''shard'' must be [K N] with 1 <= K <= N');
  end

  files = image_files (folder);
  files = files(shard(1):shard(2):end);
  paths = cellfun (@(f) fullfile (folder, f), files, 'UniformOutput', false);
  window = options.window;
  % A handle to a function of its own file: parcellfun's processes look
  % it up on the path, where they find no function local to this one.
  describe = @(path) covariance_descriptors (path, window);

  workers = 0;
  if exist ('OCTAVE_VERSION', 'builtin')
    processes = options.processes;
    if isempty (processes)
      processes = nproc ("current");
    end
    processes = min (processes, numel (paths));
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
  % A failed image gives its error in place of its descriptors, so that
  % its message, which parcellfun's processes cannot pass on, is raised
  % here with the file's name.
  if processes > 1
    failed = @(failure, varargin) deal (failure, []);
    [descriptors, corners] = parcellfun (processes, describe, paths, 'UniformOutput', false, ...
                                         'ErrorHandler', failed, 'VerboseLevel', 0);
  else
    % With no workers (Octave's parfor always), a plain loop here.
    descriptors = cell (1, numel (paths));
    corners = cell (1, numel (paths));
    parfor (k = 1:numel (paths), workers)
      try
        [descriptors{k}, corners{k}] = describe (paths{k});
      catch failure
        descriptors{k} = struct ('message', failure.message);
      end
    end
  end
  k = find (cellfun (@isstruct, descriptors), 1);
  if ~isempty (k)
    error ('batch_descriptors: %s: %s', paths{k}, descriptors{k}.message);
  end

  results = struct ('file', files, 'size', [], 'corners', corners, 'descriptors', descriptors);
  for k = 1:numel (results)
    info = imfinfo (paths{k});
    results(k).size = [info(1).Height, info(1).Width];
    if ~isempty (options.output)
      result = results(k);
      save (fullfile (options.output, [files{k} '.mat']), '-struct', 'result', '-v7');
    end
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
  known = {'.png', '.jpg', '.jpeg', '.tif', '.tiff', '.bmp', '.pgm', '.ppm'};
  files = sort (names(ismember (lower (extensions), known)));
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
