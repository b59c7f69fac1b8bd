% region_covariance.m: covariance descriptors of image regions through the
% four plug-ins, checked against a direct computation over each region.
%
%   octave-cli --path build-octave/octave/oct examples/region_covariance.m
%
% from the sources after a build; with the functions on the path (pkg load
% mexplugins, or the toolbox folder after mexplugins_build), in Octave
%
%   source (fullfile (pkg ("list", "mexplugins"){1}.dir, "examples", "region_covariance.m"))
%
% for the installed package's copy, or "source examples/region_covariance.m"
% from the folder that holds examples/.
%
% Every pixel of the image gets a feature vector: its position, its
% intensity and the absolute first and second derivatives of the intensity.
% channel_products gives the products of every pair of features,
% summed_area_stack the summed-area tables of the features and of the
% products, and the covariance of any rectangle of n pixels then takes four
% look-ups per plane:
%
%   cov = (Q - p*p'/n) / (n - 1)
%
% with p the rectangle's feature sums and Q its sums of products. The pair
% planes come in sympack's packed order, so symunpack turns a rectangle's
% packed covariance into its matrix, and sympack turns the matrix into a
% vector whose Euclidean distances are (up to 1.4142 against sqrt(2)) the
% Frobenius distances of the matrices. Raises an error (octave-cli then
% exits non-zero) if any covariance differs from the direct one beyond the
% bound below. Rounding can leave a flat region's variance slightly below
% zero; the variances are clamped at zero, as anything that takes their
% roots needs.
%
% It also draws a picture, when Octave has a graphics toolkit (octave-cli:
% gnuplot): the image with a reference window outlined, beside a map of how
% close every window's covariance is to the reference's, drawn at each
% window's centre, with a colour bar of the distances. It writes it to the
% file REGION_COVARIANCE_PNG names, if set, and otherwise to
% region_covariance.png in the current folder, and prints the file's path.
% "run" changes into the script's own folder (an installed package's, which
% may not be writable) and back: run this way, or from a current folder it
% cannot write, the script writes to the system's folder for temporary
% files instead, and says so.

% Differences are measured against the features' spread over the image
% (entry (a,b) against std(a)*std(b)), so one bound holds for every pair.
% Rounding in the four look-ups, which combine table entries far larger than
% a small region's sums, stays near 1e-10 even for two-pixel regions in the
% far corner; a wrong rectangle, normalisation or pair order shows at 1e-6
% or more.
bound = 1e-9;

needed = {"sympack", "symunpack", "summed_area_stack", "channel_products"};
missing = needed(cellfun (@(f) exist (f) != 3, needed));
if (! isempty (missing))
  error ("region_covariance: these plug-ins are not built for Octave: %s", strjoin (missing, ", "));
end

% pixel_features.m and rectangle_sums.m, which covariance_descriptors.m
% uses too, stand beside this script: wherever it is sourced from, its own
% folder is on the path while it runs, unless they are found already.
examples_folder = fileparts (mfilename ("fullpath"));
examples_added = isempty (file_in_loadpath ("pixel_features.m")) || isempty (file_in_loadpath ("rectangle_sums.m"));
if (examples_added)
  addpath (examples_folder);
end

image_file = file_in_path (IMAGE_PATH, "octave-sombrero.png");
rgb = double (imread (image_file)) / 255;
[H, W, ~] = size (rgb);

% Features, each centred on its mean over the image (pixel_features.m).
tic;
I = 0.2989 * rgb(:, :, 1) + 0.5870 * rgb(:, :, 2) + 0.1140 * rgb(:, :, 3);
[F, a, b] = pixel_features (I);
d = size (F, 3);
t_features = toc;

% Regions: square windows of several sizes at half-window steps, random
% rectangles of at least two rows, and the whole image.
R = zeros (0, 4);
for s = [16 32 64 128]
  [c1, r1] = meshgrid (1:s/2:W-s+1, 1:s/2:H-s+1);
  R = [R; r1(:), r1(:) + s - 1, c1(:), c1(:) + s - 1];
end
rand ("state", 42);
count = 1000;
r1 = randi (H - 1, count, 1);
c1 = randi (W, count, 1);
r2 = r1 + ceil ((H - r1) .* rand (count, 1));
c2 = c1 + floor ((W - c1 + 1) .* rand (count, 1));
R = [R; r1, r2, c1, c2; 1, H, 1, W];
[r1, r2, c1, c2] = deal (R(:, 1), R(:, 2), R(:, 3), R(:, 4));
n = (r2 - r1 + 1) .* (c2 - c1 + 1);
regions = rows (R);

% Through the plug-ins: every region's packed covariance at once.
tic;
P = channel_products (F);
t_products = toc;
tic;
SF = summed_area_stack (F);
SP = summed_area_stack (P);
t_tables = toc;
tic;
p = rectangle_sums (SF, r1, r2, c1, c2);
Q = rectangle_sums (SP, r1, r2, c1, c2);
packed = (Q - p(:, a) .* p(:, b) ./ n) ./ (n - 1);
% A variance cannot be negative, but rounding in the look-ups, which
% subtract nearly equal sums, can leave a flat region's slightly below zero
% (where sqrt would give a complex number): clamp at zero.
diagonal = a == b;
clamped = nnz (packed(:, diagonal) < 0);
packed(:, diagonal) = max (packed(:, diagonal), 0);
t_lookups = toc;
t_plugins = t_features + t_products + t_tables + t_lookups;

% Directly: cov over each region's pixels.
tic;
direct = zeros (d, d, regions);
for k = 1:regions
  direct(:, :, k) = cov (reshape (F(r1(k):r2(k), c1(k):c2(k), :), [], d));
end
t_direct = t_features + toc;

% Compare, and make one descriptor vector per region.
spread = std (reshape (F, [], d));
scale = spread' * spread;
weight = ones (d * (d + 1) / 2, 1);
weight(a != b) = 1.4142;
worst = 0;
worst_region = 0;
descriptors = zeros (regions, d * (d + 1) / 2);
packing_exact = true;
for k = 1:regions
  C = symunpack (packed(k, :)', d);
  difference = max (abs (C(:) - reshape (direct(:, :, k), [], 1)) ./ scale(:));
  if (difference > worst)
    worst = difference;
    worst_region = k;
  end
  v = sympack (C);
  packing_exact = packing_exact && isequal (v, packed(k, :)' .* weight);
  descriptors(k, :) = v';
end

printf ("region_covariance: %s, %d x %d pixels, %d features, %d pair planes\n", ...
        image_file, H, W, d, numel (a));
printf ("  %d regions, %d to %d pixels\n", regions, min (n), max (n));
printf ("  plug-ins: %.1f ms (features %.1f, channel_products %.1f, summed_area_stack x2 %.1f, look-ups %.1f)\n", ...
        1e3 * [t_plugins, t_features, t_products, t_tables, t_lookups]);
printf ("  direct:   %.1f ms (features %.1f, cov over each region %.1f)\n", ...
        1e3 * [t_direct, t_features, t_direct - t_features]);
printf ("  largest difference: %.3g of std(a)*std(b) (region %d: rows %d-%d, columns %d-%d); bound %.0e\n", ...
        worst, worst_region, R(max (worst_region, 1), :), bound);
if (packing_exact)
  packing = "the packed covariances with 1.4142 off the diagonal, bit for bit";
else
  packing = "NOT the packed covariances with 1.4142 off the diagonal";
end
printf ("  descriptors: %d x %d (sympack of each covariance): %s\n", size (descriptors), packing);

% The picture: a 24-by-24 window at every position, its covariance from the
% tables, each entry scaled by std(a)*std(b) and packed as sympack packs it
% (off-diagonal entries times 1.4142), so that Euclidean distances are
% nearly Frobenius distances between the scaled matrices.
tic;
s = 24;
[c1, r1] = meshgrid (1:W-s+1, 1:H-s+1);
p = rectangle_sums (SF, r1(:), r1(:) + s - 1, c1(:), c1(:) + s - 1);
Q = rectangle_sums (SP, r1(:), r1(:) + s - 1, c1(:), c1(:) + s - 1);
window_cov = (Q - p(:, a) .* p(:, b) / s^2) / (s^2 - 1);
clamped = clamped + nnz (window_cov(:, diagonal) < 0);
window_cov(:, diagonal) = max (window_cov(:, diagonal), 0);
scaled = window_cov ./ (spread(a) .* spread(b)) .* weight';
reference = [round((H - s) / 2), round((W - s) / 4)] + 1;  % its top left pixel
chosen = sub2ind (size (r1), reference(1), reference(2));
distance = reshape (sqrt (sum ((scaled - scaled(chosen, :)) .^ 2, 2)), size (r1));
printf ("  variances below zero from rounding, clamped at zero: %d\n", clamped);

picture_file = getenv ("REGION_COVARIANCE_PNG");
picture_where = "";
if (isempty (picture_file))
  % Under run the current folder is this script's, not the caller's.
  callers = dbstack ();
  if (any (strcmp ({callers.name}, "run")) && is_same_file (pwd (), fileparts (mfilename ("fullpath"))))
    picture_file = fullfile (tempdir (), "region_covariance.png");
    picture_where = "run changed into the script's folder: source keeps yours, REGION_COVARIANCE_PNG names a file";
  else
    picture_file = fullfile (pwd (), "region_covariance.png");
    % A trial opening tells whether the file can be written (no one may
    % write "/", nor an installed package's folder); one it made goes again.
    existed = exist (picture_file, "file");
    trial = fopen (picture_file, "a");
    if (trial < 0)
      picture_file = fullfile (tempdir (), "region_covariance.png");
      picture_where = sprintf ("the current folder, %s, cannot be written: REGION_COVARIANCE_PNG names a file", pwd ());
    else
      fclose (trial);
      if (! existed)
        delete (picture_file);
      end
    end
  end
end
if (isempty (available_graphics_toolkits ()))
  printf ("  picture: none, this Octave has no graphics toolkit (Debian: gnuplot-nox)\n");
else
  % Left, the image with the reference window; right, every window's
  % distance to it, drawn at the window's centre, so each map pixel lies
  % where its window's centre lies in the image. Distances on a logarithmic
  % scale from the nearest 2% of windows to the farthest 2%; bright: close.
  warning ("off", "Octave:gnuplot-graphics", "local");
  figure_handle = figure ("visible", "off", "name", "region_covariance", "colormap", flipud (viridis (256)), ...
                          "paperunits", "inches", "paperposition", [0 0 14 5]);
  label = {"fontsize", 11, "fontweight", "normal"};
  % A caption just below a panel's picture, in its own pixel coordinates.
  caption = @(ax, x, y, text_) text (ax, x, y, text_, "horizontalalignment", "center", ...
                                     "verticalalignment", "top", "fontsize", 10);
  box = [reference(2) - 0.5, reference(1) - 0.5, s, s];  % [x y width height] in pixel coordinates
  left = axes ("position", [0.01 0.1 0.42 0.76]);
  image (left, imread (image_file));
  axis (left, "image", "off");
  rectangle (left, "position", box, "edgecolor", "r", "linewidth", 2);
  title (left, "octave-sombrero.png, the reference window in red", label{:});
  caption (left, W / 2, H + 8, sprintf ("%dx%d pixels; the window: rows %d-%d, columns %d-%d", H, W, ...
                          reference(1), reference(1) + s - 1, reference(2), reference(2) + s - 1));
  right = axes ("position", [0.45 0.1 0.42 0.76]);
  centre = (s - 1) / 2;
  ends = log10 (quantile (distance(distance > 0), [0.02 0.98]));
  imagesc (right, [1, W - s + 1] + centre, [1, H - s + 1] + centre, log10 (max (distance, realmin)), ends);
  axis (right, "image", "off");
  rectangle (right, "position", box, "edgecolor", "r", "linewidth", 2);
  title (right, sprintf ("each %dx%d window's covariance against the reference's", s, s), label{:});
  caption (right, W / 2, H - s + centre + 8, "each at its window's centre; bright: close; red: the reference");
  bar = colorbar (right);
  set (right, "position", [0.45 0.1 0.42 0.76]);  % colorbar shrank it
  set (bar, "position", [0.89 0.14 0.015 0.68], "fontsize", 10);
  ticks = 10 .^ (floor (ends(1)):ceil (ends(2)));
  ticks = [ticks, 2 * ticks, 5 * ticks];
  ticks = sort (ticks(ticks >= 10^ends(1) & ticks <= 10^ends(2)));
  set (bar, "ytick", log10 (ticks), "yticklabel", arrayfun (@num2str, ticks, "uniformoutput", false));
  ylabel (bar, "distance between the scaled covariances", "fontsize", 10);
  if (strcmp (graphics_toolkit (figure_handle), "gnuplot"))
    device = "-dpngcairo";  % needs no Ghostscript
  else
    device = "-dpng";
  end
  % Octave 7 and later warn of a missing Ghostscript at their first print,
  % whatever the device; this one needs none.
  warning ("off", "print:nogs", "local");
  print (figure_handle, picture_file, device, "-r150");
  t_picture = toc;
  printf ("  picture: %s: the image with the %dx%d reference window, beside how close each\n", picture_file, s, s);
  printf ("           window's covariance is to that one's, with its colour bar; %.1f ms\n", 1e3 * t_picture);
  if (! isempty (picture_where))
    printf ("           (%s)\n", picture_where);
  end
end

if (examples_added)
  rmpath (examples_folder);
end
if (worst > bound || ! packing_exact)
  error ("region_covariance: FAILED");
end
printf ("passed\n");


%!test  # the demo's own check against cov passes; its picture goes to a file of the test's
%! picture = [tempname() ".png"];
%! named = getenv ("REGION_COVARIANCE_PNG");
%! setenv ("REGION_COVARIANCE_PNG", picture);
%! unwind_protect
%!   text = evalc ("source (file_in_loadpath ('region_covariance.m'))");
%!   assert (regexp (text, "passed\\n$", "once") > 0);
%! unwind_protect_cleanup
%!   setenv ("REGION_COVARIANCE_PNG", named);
%!   if (exist (picture, "file"))
%!     delete (picture);
%!   end
%!   close all;
%! end_unwind_protect
