% Tests of examples/batch_descriptors.m, collect_descriptors.m and
% covariance_descriptors.m on a folder of small generated images: the same
% bits from one process and from parcellfun's, and from shards; every
% window's descriptor is its covariance, as cov gives it, packed as sympack
% packs it; bad options and folders refused before the first image; each
% image's file kept as it is computed, reruns that read them, and the
% output folder read back whole or with the missing images named; errors
% name the file. Run by run_test_file('batch_of_images') with examples/ on
% the path.

%!function folder = image_folder ()
%!  % Gray 8-bit and 16-bit, RGB, one image smaller than a window, and a
%!  % file that is not an image, which the batch leaves alone.
%!  folder = tempname ();
%!  mkdir (folder);
%!  rand ("state", 7);
%!  imwrite (uint8 (255 * rand (70, 90)), fullfile (folder, "gray.png"));
%!  imwrite (uint16 (65535 * rand (64, 41)), fullfile (folder, "deep.png"));
%!  imwrite (uint8 (255 * rand (48, 77, 3)), fullfile (folder, "colour.png"));
%!  imwrite (uint8 (255 * rand (12, 300)), fullfile (folder, "narrow.png"));
%!  [x, y] = meshgrid (1:96, 1:80);
%!  imwrite (uint8 (127 + 120 * sin (x / 7) .* cos (y / 5)), fullfile (folder, "waves.tif"));
%!  fid = fopen (fullfile (folder, "notes.txt"), "w");
%!  fputs (fid, "not an image\n");
%!  fclose (fid);

%!function folder = empty_folder ()
%!  folder = tempname ();
%!  mkdir (folder);

%!function remove (folder)
%!  confirm_recursive_rmdir (false, "local");
%!  rmdir (folder, "s");

%!function names = files_in (folder)
%!  % Every file, hidden ones too.
%!  listing = dir (folder);
%!  names = sort ({listing(! [listing.isdir]).name});

%!function [broken, file] = with_unreadable (folder, kind)
%!  % Two images of FOLDER and, between them in name order, one whose
%!  % reading fails: a PNG file the reader refuses, or a 4-channel TIFF
%!  % file that covariance_descriptors refuses.
%!  broken = empty_folder ();
%!  copyfile (fullfile (folder, "colour.png"), broken);
%!  copyfile (fullfile (folder, "gray.png"), broken);
%!  if (strcmp (kind, "truncated"))
%!    file = "deep.png";
%!    fid = fopen (fullfile (broken, file), "w");
%!    fputs (fid, "\x89PNG not really");
%!    fclose (fid);
%!  else
%!    file = "deep.tif";
%!    imwrite (uint8 (255 * rand (20, 30, 4)), fullfile (broken, file));
%!  end

%!function F = direct_features (file)
%!  % The seven features of each pixel, written out plainly.
%!  u = imread (file);
%!  v = double (u) / double (intmax (class (u)));
%!  if (size (v, 3) == 3)
%!    v = 0.2989 * v(:, :, 1) + 0.5870 * v(:, :, 2) + 0.1140 * v(:, :, 3);
%!  end
%!  [h, w] = size (v);
%!  [x, y] = meshgrid (1:w, 1:h);
%!  F = cat (3, x, y, v, abs (conv2 (v, [1 0 -1] / 2, "same")), abs (conv2 (v, [1; 0; -1] / 2, "same")),
%!           abs (conv2 (v, [1 -2 1], "same")), abs (conv2 (v, [1; -2; 1], "same")));

%!shared folder, whole, window
%! folder = image_folder ();
%! window = 16;
%! whole = batch_descriptors (folder, "processes", 1, "window", window);

%!test
%! assert ({whole.file}, {"colour.png", "deep.png", "gray.png", "narrow.png", "waves.tif"});
%! assert (vertcat (whole.size), [48 77; 64 41; 70 90; 12 300; 80 96]);
%! narrow = whole(4);
%! assert (size (narrow.descriptors), [0 28]);
%! assert (size (narrow.corners), [0 2]);

%!test
%! % parcellfun's processes, as many as images and fewer: the same bits.
%! for processes = [2 5]
%!   assert (isequal (batch_descriptors (folder, "processes", processes, "window", window), whole));
%! end
%! % The default: nproc ("current") processes, here as many as images.
%! assert (isequal (batch_descriptors (folder, "window", window), whole));

%!test
%! % Without OMP_NUM_THREADS, a batch over processes says once a session
%! % how to keep imread's OpenMP threads from taking the machine.
%! before = getenv ("OMP_NUM_THREADS");
%! state = warning ("query", "batch_descriptors:openmp");
%! unwind_protect
%!   setenv ("OMP_NUM_THREADS", "");
%!   warning ("on", "batch_descriptors:openmp");
%!   lastwarn ("");
%!   batch_descriptors (folder, "processes", 2, "window", window);
%!   [~, id] = lastwarn ();
%!   assert (id, "batch_descriptors:openmp");
%!   lastwarn ("");
%!   batch_descriptors (folder, "processes", 2, "window", window);
%!   assert (lastwarn (), "");
%! unwind_protect_cleanup
%!   setenv ("OMP_NUM_THREADS", before);
%!   warning (state.state, "batch_descriptors:openmp");
%! end_unwind_protect

%!test
%! % Every window at half-window steps, its descriptor what sympack makes
%! % of its covariance as cov gives it, within rounding against the
%! % features' spread (entry (a,b) against std(a)*std(b)).
%! bound = 1e-9;
%! for r = whole
%!   F = direct_features (fullfile (folder, r.file));
%!   [h, w, d] = size (F);
%!   [c, rr] = meshgrid (1:window / 2:w - window + 1, 1:window / 2:h - window + 1);
%!   assert (r.corners, [rr(:), c(:)]);
%!   spread = std (reshape (F, [], d));
%!   scale = sympack (spread' * spread)';
%!   for k = 1:rows (r.corners)
%!     at = r.corners(k, :);
%!     C = cov (reshape (F(at(1):at(1) + window - 1, at(2):at(2) + window - 1, :), [], d));
%!     difference = max (abs (r.descriptors(k, :) - sympack (C)') ./ scale);
%!     assert (difference <= bound, sprintf ("%s, window %d: %.3g", r.file, k, difference));
%!   end
%! end

%!test
%! % Shards, as a job array's processes take them: together the whole, in
%! % turn, and each image's file in the output folder holds its result.
%! output = tempname ();
%! mkdir (output);
%! n = 3;
%! parts = cell (1, n);
%! for k = 1:n
%!   parts{k} = batch_descriptors (folder, "window", window, "shard", [k n], "output", output);
%!   assert ({parts{k}.file}, {whole(k:n:end).file});
%! end
%! order = [1:n:numel(whole), 2:n:numel(whole), 3:n:numel(whole)];
%! together([order]) = [parts{:}];
%! assert (isequal (together, whole));
%! for r = whole
%!   assert (isequal (load (fullfile (output, [r.file ".mat"])), r));
%! end
%! assert (files_in (output), strcat ({whole.file}, ".mat"));
%! assert (isequal (collect_descriptors (folder, output), whole));
%! remove (output);

%!test
%! % An image that cannot be read ends the batch with the file's name and
%! % its own message, the same from one process or from several, in an
%! % account without Octave's per-user files; the images done are kept:
%! % the one before it in one process, the others over processes, and no
%! % partial file. With 'unreadable', 'skip' the batch goes on and the
%! % image's result holds the message.
%! home = getenv ("HOME");
%! fresh = empty_folder ();
%! unwind_protect
%!   setenv ("HOME", fresh);
%!   for kind = {"truncated", "four channels"}
%!     [broken, file] = with_unreadable (folder, kind{1});
%!     messages = {};
%!     for processes = [1 2]
%!       output = empty_folder ();
%!       try
%!         batch_descriptors (broken, "processes", processes, "window", window, "output", output);
%!         error ("no error");
%!       catch failure
%!         start = ["batch_descriptors: " fullfile(broken, file) ": "];
%!         assert (strncmp (failure.message, start, numel (start)), failure.message);
%!         messages{end + 1} = failure.message(numel (start) + 1:end);
%!       end
%!       kept = {{"colour.png.mat"}, {"colour.png.mat", "gray.png.mat"}}{processes};
%!       assert (files_in (output), kept);
%!       remove (output);
%!     end
%!     assert (messages{1}, messages{2});
%!     if (strcmp (kind{1}, "four channels"))
%!       assert (messages{1}, "covariance_descriptors: PICTURE must be gray or RGB, not of 4 channels");
%!     end
%!     for processes = [1 2]
%!       output = empty_folder ();
%!       r = batch_descriptors (broken, "processes", processes, "window", window, "output", output,
%!                              "unreadable", "skip");
%!       assert ({r.file}, {"colour.png", file, "gray.png"});
%!       assert (isequal (r([1 3]), whole([1 3])));
%!       assert (r(2).error, messages{1});
%!       assert (isempty (r(2).size) && isempty (r(2).corners) && isempty (r(2).descriptors));
%!       assert (files_in (output), {"colour.png.mat", "gray.png.mat"});
%!       remove (output);
%!     end
%!     remove (broken);
%!   end
%! unwind_protect_cleanup
%!   setenv ("HOME", home);
%!   remove (fresh);
%! end_unwind_protect

%!test
%! % A rerun reads the files already there instead of computing their
%! % images, and says how many: a file changed in between comes back as
%! % it is. collect_descriptors reads the folder back whole, or names
%! % every image without a file.
%! output = empty_folder ();
%! batch_descriptors (folder, "window", window, "shard", [1 2], "output", output);
%! marked = whole(1);
%! marked.descriptors(1) = 42;
%! save (fullfile (output, "colour.png.mat"), "-struct", "marked", "-v7");
%! printed = evalc ("r = batch_descriptors (folder, 'window', window, 'output', output);");
%! assert (! isempty (strfind (printed, sprintf ("3 of 5 images have their files in %s already", output))), printed);
%! assert (isequal (r, [marked, whole(2:end)]));
%! assert (isequal (collect_descriptors (folder, output), r));
%! printed = evalc ("again = batch_descriptors (folder, 'window', window, 'output', output, 'processes', 2);");
%! assert (! isempty (strfind (printed, "5 of 5 images")), printed);
%! assert (isequal (again, r));
%! delete (fullfile (output, "deep.png.mat"));
%! delete (fullfile (output, "narrow.png.mat"));
%! [found, missing] = collect_descriptors (folder, output);
%! assert (missing, {"deep.png", "narrow.png"});
%! assert (isequal (found, r([1 3 5])));
%! try
%!   collect_descriptors (folder, output);
%!   error ("no error");
%! catch failure
%!   assert (failure.message, sprintf ("collect_descriptors: 2 of the 5 images of %s have no result in %s: deep.png, narrow.png",
%!                                     folder, output));
%! end
%! remove (output);

%!test
%! % Bad options, folders and output folders are refused before the first
%! % image: the output folder stays empty.
%! output = empty_folder ();
%! blank = empty_folder ();
%! a_file = [tempname() ".txt"];
%! fid = fopen (a_file, "w");
%! fclose (fid);
%! cases = {{"processes", "two"}, "'processes' must be a whole number of 1 or more"
%!          {"processes", 0}, "'processes' must be a whole number of 1 or more"
%!          {"processes", -2}, "'processes' must be a whole number of 1 or more"
%!          {"processes", 2.5}, "'processes' must be a whole number of 1 or more"
%!          {"window", 1}, "'window' must be a whole number of 2 or more"
%!          {"window", [16 16]}, "'window' must be a whole number of 2 or more"
%!          {"window", "16"}, "'window' must be a whole number of 2 or more"
%!          {"shard", [1 2.5]}, "'shard' must be [K N] with 1 <= K <= N"
%!          {"unreadable", "ignore"}, "'unreadable' must be 'stop' or 'skip'"
%!          {"output", 3}, "'output' must be the name of a folder"
%!          {"output", fullfile(output, "not here")}, ["'output': no folder " fullfile(output, "not here") " (make it first)"]
%!          {"output", a_file}, ["'output': " a_file " is a file, not a folder"]
%!          {"output", "/proc"}, "'output': cannot write in /proc"};
%! unwind_protect
%!   for k = 1:rows (cases)
%!     [options, message] = cases{k, :};
%!     try
%!       batch_descriptors (folder, "output", output, options{:});
%!       error ("no error");
%!     catch failure
%!       assert (failure.message, ["batch_descriptors: " message]);
%!     end
%!     assert (isempty (files_in (output)), options{1});
%!   end
%!   try
%!     batch_descriptors (blank, "output", output);
%!     error ("no error");
%!   catch failure
%!     start = ["batch_descriptors: FOLDER " blank " holds no image files (.png, "];
%!     assert (strncmp (failure.message, start, numel (start)), failure.message);
%!   end
%!   % A shard past the last file has nothing to do.
%!   none = batch_descriptors (folder, "shard", [6 7], "output", output);
%!   assert (size (none), [0 0]);
%!   assert (fieldnames (none), fieldnames (whole));
%! unwind_protect_cleanup
%!   delete (a_file);
%!   remove (output);
%!   remove (blank);
%! end_unwind_protect

%!error <no folder> batch_descriptors (tempname ())
%!error <FOLDER must be the name of a folder> batch_descriptors (3)
%!error <collect_descriptors: no folder> collect_descriptors (".", tempname ())
%!error <unknown option 'windows'> batch_descriptors (".", "windows", 8)
%!error <come in pairs> batch_descriptors (".", "window")
%!error <'shard' must be \[K N\]> batch_descriptors (".", "shard", [4 3])
%!error <'shard' must be \[K N\]> batch_descriptors (".", "shard", 2)
%!error <WINDOW must be an integer> covariance_descriptors (zeros (4), 1.5)
%!error <not of 2 channels> covariance_descriptors (zeros (4, 4, 2))

%!test
%! remove (folder);
