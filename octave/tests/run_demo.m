function run_demo (demo, picture)
  % Runs the demo script, which checks its own results and exits non-zero
  % when they disagree, then checks the picture it writes to PICTURE: a PNG
  % of the demo's image beside a map of the same size, 8 columns apart,
  % the image unchanged but for the outline of the chosen window.
  if (exist (picture, "file"))
    delete (picture);
  end
  setenv ("REGION_COVARIANCE_PNG", picture);
  run_script (demo);
  if (! exist (picture, "file"))
    error ("run_demo: %s wrote no picture to %s", demo, picture);
  end
  info = imfinfo (picture);
  original = imread (file_in_path (IMAGE_PATH, "octave-sombrero.png"));
  [h, w, ~] = size (original);
  if (! strcmp (info.Format, "PNG") || info.Height != h || info.Width != 2 * w + 8)
    error ("run_demo: %s is a %s of %d x %d, not a PNG of %d x %d", picture, info.Format, ...
           info.Height, info.Width, h, 2 * w + 8);
  end
  shown = imread (picture);
  changed = any (shown(:, 1:w, :) != original, 3);
  if (! isa (shown, "uint8") || size (shown, 3) != 3 || nnz (changed) > 4 * 24)
    error ("run_demo: the left half of %s is not the demo's image", picture);
  end
  map = reshape (shown(:, w+9:end, :), [], 3);
  if (rows (unique (map, "rows")) < 64)
    error ("run_demo: the map in %s has fewer than 64 colours", picture);
  end
  printf ("run_demo: %s is the image beside a map of %d colours\n", picture, rows (unique (map, "rows")));
end

function run_script (file)
  % In a workspace of its own, where the script's variables stay.
  source (file);
end
