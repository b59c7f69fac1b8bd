function run_demo (demo, picture)
  % Runs the demo script, which checks its own results and raises an error
  % when they disagree, then checks the figure it draws and the PNG it
  % writes to PICTURE: on the left the demo's image, unchanged, with the
  % reference window outlined; on the right one value per window, the
  % smallest at the reference window, outlined there too, with a colour bar
  % whose ticks are labelled with their distances; a title and a caption
  % on each panel.
  if (exist (picture, "file"))
    delete (picture);
  end
  setenv ("REGION_COVARIANCE_PNG", picture);
  run_script (demo);
  if (! exist (picture, "file"))
    error ("run_demo: %s wrote no picture to %s", demo, picture);
  end
  fig = findall (0, "type", "figure", "name", "region_covariance");
  if (numel (fig) != 1)
    error ("run_demo: %s left %d figures named region_covariance, not one", demo, numel (fig));
  end
  original = imread (file_in_path (IMAGE_PATH, "octave-sombrero.png"));
  [h, w, ~] = size (original);
  [image_axes, map_axes, bar] = panels (fig);

  % The image panel: the image as read, the reference window outlined.
  shown = findobj (image_axes, "type", "image");
  if (numel (shown) != 1 || ! isequal (get (shown, "cdata"), original))
    error ("run_demo: the left panel does not show the demo's image unchanged");
  end
  box = outline (image_axes);
  s = box(3);
  if (box(4) != s || any (box(1:2) < 0.5) || box(1) + s > w + 0.5 || box(2) + s > h + 0.5)
    error ("run_demo: the reference window [%s] is not a square inside the image", num2str (box));
  end

  % The map: one value per window position, no border, at the windows'
  % centres, smallest at the reference window, which is outlined there too.
  map = findobj (map_axes, "type", "image");
  values = get (map, "cdata");
  if (numel (map) != 1 || ! isequal (size (values), [h - s + 1, w - s + 1]))
    error ("run_demo: the map is not one value per %dx%d window of the image", s, s);
  end
  centre = (s - 1) / 2;
  if (! isequal (get (map, "xdata"), [1, w - s + 1] + centre)
      || ! isequal (get (map, "ydata"), [1, h - s + 1] + centre))
    error ("run_demo: the map is not drawn at the windows' centres");
  end
  [~, nearest] = min (values(:));
  [r, c] = ind2sub (size (values), nearest);
  if (! isequal ([c, r] - 0.5, box(1:2)) || ! isequal (outline (map_axes), box))
    error ("run_demo: the map's nearest window or its outline is not the reference window");
  end

  % The colour bar: its scale labelled, its ticks increasing distances
  % within the map's colour limits.
  ticks = get (bar, "ytick");
  labels = str2double (cellstr (get (bar, "yticklabel")));
  limits = get (map_axes, "clim");
  if (numel (ticks) < 3 || numel (labels) != numel (ticks) || any (abs (log10 (labels(:)') - ticks) > 1e-12)
      || any (diff (ticks) <= 0) || ticks(1) < limits(1) || ticks(end) > limits(2)
      || isempty (get (get (bar, "ylabel"), "string")))
    error ("run_demo: the colour bar has no labelled scale of distances");
  end

  % Each panel explains itself.
  for ax = [image_axes, map_axes]
    if (isempty (get (get (ax, "title"), "string")) || isempty (findobj (ax, "type", "text")))
      error ("run_demo: a panel lacks its title or its caption");
    end
  end

  % The file: a PNG of the figure's paper size at 72 pixels an inch, many
  % colours, and on the right, where the map's palette has no red, the
  % outline's.
  info = imfinfo (picture);
  paper = get (fig, "paperposition") * 72;
  pixels = imread (picture);
  colours = unique (reshape (pixels, [], 3), "rows");
  red = pixels(:, :, 1) > 200 & pixels(:, :, 2) < 60 & pixels(:, :, 3) < 60;
  if (! strcmp (info.Format, "PNG") || abs (info.Width - paper(3)) > 2 || abs (info.Height - paper(4)) > 2
      || ! isa (pixels, "uint8") || size (pixels, 3) != 3)
    error ("run_demo: %s is a %s of %d x %d, not an RGB PNG of %d x %d", picture, info.Format, ...
           info.Width, info.Height, paper(3), paper(4));
  end
  if (rows (colours) < 256 || nnz (red(:, end/2:end)) < 2 * s)
    error ("run_demo: %s lacks the map's colours or the outlines of the reference window", picture);
  end
  printf ("run_demo: %s, %d x %d: the image and the map of %d windows, %d colours, outlined and labelled\n", ...
          picture, info.Width, info.Height, numel (values), rows (colours));
end

function [image_axes, map_axes, bar] = panels (fig)
  % The figure's two panels, left to right, and the colour bar.
  all_axes = findall (fig, "type", "axes");
  is_bar = strcmp (get (all_axes, "tag"), "colorbar");
  if (nnz (is_bar) != 1 || nnz (! is_bar) != 2)
    error ("run_demo: the figure has not two panels and one colour bar");
  end
  bar = all_axes(is_bar);
  both = all_axes(! is_bar);
  positions = cell2mat (get (both, "position"));
  [~, order] = sort (positions(:, 1));
  image_axes = both(order(1));
  map_axes = both(order(2));
end

function box = outline (ax)
  % The position of the one red rectangle in an axes.
  r = findobj (ax, "-property", "curvature");  % rectangles (hggroups in some versions)
  if (numel (r) != 1 || ! isequal (get (r, "edgecolor"), [1 0 0]))
    error ("run_demo: a panel has no red outline of the reference window");
  end
  box = get (r, "position");
end

function run_script (file)
  % In a workspace of its own, where the script's variables stay.
  source (file);
end
