% region_covariance.m: covariance descriptors of image regions through the
% four plug-ins, checked against a direct computation over each region.
%
%   octave-cli --path build-octave/octave examples/region_covariance.m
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
% Frobenius distances of the matrices. Exits non-zero if any covariance
% differs from the direct one beyond the bound below.
%
% It also writes a picture, region_covariance.png (in the current folder,
% or where REGION_COVARIANCE_PNG names): the image, with a chosen window
% outlined, beside a map of how close every window's covariance is to the
% chosen one's, and prints its path.

1;  % a script, not a function file

% Differences are measured against the features' spread over the image
% (entry (a,b) against std(a)*std(b)), so one bound holds for every pair.
% Rounding in the four look-ups, which combine table entries far larger than
% a small region's sums, stays near 1e-10 even for two-pixel regions in the
% far corner; a wrong rectangle, normalisation or pair order shows at 1e-6
% or more.
bound = 1e-9;

function sums = rectangle_sums (S, r1, r2, c1, c2)
  % Sum over rows r1..r2 and columns c1..c2, for every region (rows of the
  % result) and every plane of the summed-area tables S (its columns).
  rows_S = size (S, 1);
  plane = (0:size (S, 3) - 1) * rows_S * size (S, 2);
  at = @(r, c) S(r + (c - 1) * rows_S + plane);
  sums = at (r2 + 1, c2 + 1) - at (r1, c2 + 1) - at (r2 + 1, c1) + at (r1, c1);
end

function [a, b] = packed_pairs (d)
  % The pairs (a, b), a <= b, in packed order: (1,1), (1,2), ..., (d,d).
  a = [];
  b = [];
  for i = 1:d
    a = [a, repmat(i, 1, d - i + 1)];
    b = [b, i:d];
  end
end

needed = {"sympack", "symunpack", "summed_area_stack", "channel_products"};
missing = needed(cellfun (@(f) exist (f) != 3, needed));
if (! isempty (missing))
  fprintf (stderr, "region_covariance: these plug-ins are not built for Octave: %s\n", ...
           strjoin (missing, ", "));
  exit (2);
end

image_file = file_in_path (IMAGE_PATH, "octave-sombrero.png");
rgb = double (imread (image_file)) / 255;
[H, W, ~] = size (rgb);

% Features, each centred on its mean over the image: the covariances do
% not change, and the tables hold smaller sums, so less is lost when four
% of their entries are combined.
tic;
I = 0.2989 * rgb(:, :, 1) + 0.5870 * rgb(:, :, 2) + 0.1140 * rgb(:, :, 3);
[x, y] = meshgrid (1:W, 1:H);
Ix = conv2 (I, [1 0 -1] / 2, "same");
Iy = conv2 (I, [1; 0; -1] / 2, "same");
Ixx = conv2 (I, [1 -2 1], "same");
Iyy = conv2 (I, [1; -2; 1], "same");
F = cat (3, x, y, I, abs (Ix), abs (Iy), abs (Ixx), abs (Iyy));
F = F - mean (mean (F, 1), 2);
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
[a, b] = packed_pairs (d);
p = rectangle_sums (SF, r1, r2, c1, c2);
Q = rectangle_sums (SP, r1, r2, c1, c2);
packed = (Q - p(:, a) .* p(:, b) ./ n) ./ (n - 1);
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
r1 = r1(:);
c1 = c1(:);
p = rectangle_sums (SF, r1, r1 + s - 1, c1, c1 + s - 1);
Q = rectangle_sums (SP, r1, r1 + s - 1, c1, c1 + s - 1);
scaled = (Q - p(:, a) .* p(:, b) / s^2) / (s^2 - 1) ./ (spread(a) .* spread(b)) .* weight';
chosen = find (r1 == round ((H - s) / 2) + 1 & c1 == round ((W - s) / 4) + 1);
distance = sqrt (sum ((scaled - scaled(chosen, :)) .^ 2, 2));
% Bright where a window's covariance is close to the chosen one's, on a
% logarithmic scale from the nearest 2% of windows to the farthest 2%.
ends = log (quantile (distance(distance > 0), [0.02 0.98]));
closeness = 1 - min (1, max (0, (log (distance) - ends(1)) / (ends(2) - ends(1))));
palette = viridis (256);
shades = palette(1 + round (255 * closeness), :);
map = 0.5 * ones (H, W, 3);  % grey where no window is centred
centres = (r1 + s / 2 - 1) + (c1 + s / 2 - 2) * H;
for k = 1:3
  plane = map(:, :, k);
  plane(centres) = shades(:, k);
  map(:, :, k) = plane;
end
shown = rgb;
rows_box = r1(chosen) + [0, s - 1];
cols_box = c1(chosen) + [0, s - 1];
shown(rows_box, cols_box(1):cols_box(2), :) = 1;
shown(rows_box(1):rows_box(2), cols_box, :) = 1;
gap = 8;
picture = [shown, ones(H, gap, 3), map];
picture_file = getenv ("REGION_COVARIANCE_PNG");
if (isempty (picture_file))
  picture_file = fullfile (pwd (), "region_covariance.png");
end
imwrite (uint8 (round (255 * picture)), picture_file);
t_picture = toc;
printf ("  picture: %s (%d x %d): the image, window at rows %d-%d, columns %d-%d outlined,\n", ...
        picture_file, rows (picture), columns (picture), rows_box, cols_box);
printf ("           beside how close each %dx%d window's covariance is to that one's (bright: close); %.1f ms\n", ...
        s, s, 1e3 * t_picture);

if (worst > bound || ! packing_exact)
  printf ("FAILED\n");
  exit (1);
end
printf ("passed\n");
