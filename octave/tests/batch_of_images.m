% Tests of examples/batch_descriptors.m and covariance_descriptors.m on a
% folder of small generated images: the same bits from one process and from
% parcellfun's, and from shards; every window's descriptor is its
% covariance, as cov gives it, packed as sympack packs it; errors name the
% file. Run by run_test_file('batch_of_images') with examples/ on the path.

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
%! confirm_recursive_rmdir (false, "local");
%! rmdir (output, "s");

%!test
%! % An image that cannot be read ends the batch with the file's name and
%! % the reader's message, from one process or from several.
%! broken = tempname ();
%! mkdir (broken);
%! copyfile (fullfile (folder, "gray.png"), broken);
%! fid = fopen (fullfile (broken, "truncated.png"), "w");
%! fputs (fid, "\x89PNG not really");
%! fclose (fid);
%! for processes = [1 2]
%!   try
%!     batch_descriptors (broken, "processes", processes);
%!     error ("no error");
%!   catch failure
%!     start = ["batch_descriptors: " fullfile(broken, "truncated.png") ": "];
%!     assert (strncmp (failure.message, start, numel (start)), failure.message);
%!   end
%! end
%! confirm_recursive_rmdir (false, "local");
%! rmdir (broken, "s");

%!error <no folder> batch_descriptors (tempname ())
%!error <unknown option 'windows'> batch_descriptors (".", "windows", 8)
%!error <come in pairs> batch_descriptors (".", "window")
%!error <'shard' must be \[K N\]> batch_descriptors (".", "shard", [4 3])
%!error <'shard' must be \[K N\]> batch_descriptors (".", "shard", 2)
%!error <WINDOW must be an integer> covariance_descriptors (zeros (4), 1.5)
%!error <not of 2 channels> covariance_descriptors (zeros (4, 4, 2))

%!test
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");
