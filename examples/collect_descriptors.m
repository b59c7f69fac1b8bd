function [results, missing] = collect_descriptors (folder, output)
% COLLECT_DESCRIPTORS  A batch's results read back from its output folder.
%   RESULTS = collect_descriptors (FOLDER, OUTPUT) reads the file
%   <file name>.mat that batch_descriptors (FOLDER, 'output', OUTPUT, ...)
%   saves for each image file of FOLDER, from every shard that wrote into
%   OUTPUT, and returns what batch_descriptors (FOLDER) returns: one struct
%   per image, in the order of the file names. An image of FOLDER with no
%   file in OUTPUT is an error that names every such image, so that a job
%   array that lost a shard, or an image, does not pass for the whole
%   batch.
%
%   [RESULTS, MISSING] = collect_descriptors (FOLDER, OUTPUT) gives the
%   images that have their files and, in the cell array MISSING, the names
%   of those that have none, without the error.
%
%   Example, after a job array of batch_descriptors' shards:
%     r = collect_descriptors ('/data/photos', '/data/descriptors');
  if nargin ~= 2
    error ('collect_descriptors: FOLDER and OUTPUT, the folders of the images and of their results');
  end
  % The listing batch_descriptors takes its images from.
  files = batch_descriptors (struct ('list', char (folder)));
  output = char (output);
  if ~exist (output, 'dir')
    error ('collect_descriptors: no folder %s', output);
  end
  paths = cellfun (@(f) fullfile (output, [f '.mat']), files, 'UniformOutput', false);
  there = cellfun (@(p) exist (p, 'file') == 2, paths);
  missing = files(~there);
  if ~isempty (missing) && nargout < 2
    error ('collect_descriptors: %d of the %d images of %s have no result in %s: %s', numel (missing), ...
           numel (files), char (folder), output, strjoin (missing, ', '));
  end
  results = batch_descriptors (struct ('saved', {paths(there)}, 'files', {files(there)}));
end

%!test  # two shards' files read back as one run's results; a lost image named, or refused
%! folder = tempname ();
%! output = tempname ();
%! mkdir (folder);
%! mkdir (output);
%! unwind_protect
%!   rand ("state", 3);
%!   for name = {"a.png", "b.png", "c.png"}
%!     imwrite (uint8 (255 * rand (40, 40)), fullfile (folder, name{1}));
%!   end
%!   batch_descriptors (folder, "shard", [1 2], "output", output, "processes", 1, "window", 16);
%!   [results, missing] = collect_descriptors (folder, output);
%!   assert ({results.file}, {"a.png", "c.png"});
%!   assert (missing, {"b.png"});
%!   fail ("collect_descriptors (folder, output)", "1 of the 3 images .* b.png");
%!   batch_descriptors (folder, "shard", [2 2], "output", output, "processes", 1, "window", 16);
%!   assert (collect_descriptors (folder, output), batch_descriptors (folder, "processes", 1, "window", 16));
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%!   rmdir (output, "s");
%! end_unwind_protect
