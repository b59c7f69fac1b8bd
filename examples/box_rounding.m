% box_rounding.m: what rounding in the tables does to box sums and local
% variances on image data, and what the two remedies give; the figures the
% help texts of summed_area_stack and channel_products quote.
%
%   octave-cli --path build-octave/octave/oct examples/box_rounding.m
%
% from the sources after a build; with the functions on the path (pkg load
% mexplugins, or the toolbox folder after mexplugins_build), in Octave
% "run examples/box_rounding.m" from the folder that holds examples/.
%
% Every 9x9 window of octave-sombrero.png, each colour plane on its own: its
% sum, and the variances of the three planes from the tables of the image
% and of its channel products, (Q - p.^2/n) / (n - 1). On im2double data a
% window of zeros does not sum to zero and a flat window's variance can come
% out below zero; on double() of the 8-bit values every sum is exact, and
% the variances are then never negative.

1;  % a script, not a function file

function sums = box_sums (S, s)
  % Sums of every s-by-s window of every plane, from the tables S.
  [h, w, c] = size (S);
  sums = S(s+1:h, s+1:w, :) - S(1:h-s, s+1:w, :) - S(s+1:h, 1:w-s, :) + S(1:h-s, 1:w-s, :);
end

function report (label, X, s)
  n = s^2;
  c = size (X, 3);
  sums = box_sums (summed_area_stack (X), s);
  % Windows whose pixels are all zero in a plane: their sum is exactly 0.
  zero = box_sums (summed_area_stack (double (X != 0)), s) == 0;
  P = channel_products (X);
  squares = box_sums (summed_area_stack (P(:, :, [1 4 6](1:c))), s);
  variance = (squares - sums .^ 2 / n) / (n - 1);
  printf ("%s:\n", label);
  printf ("  windows of zeros: %d; their sums non-zero: %d, below zero: %d, smallest %.2g, largest %.2g\n", ...
          nnz (zero), nnz (sums(zero) != 0), nnz (sums(zero) < 0), min ([0; sums(zero)]), max ([0; sums(zero)]));
  printf ("  variances: %d, below zero: %d, smallest %.3g; sqrt complex: %d; sqrt (max (v, 0)) complex: %d\n", ...
          numel (variance), nnz (variance < 0), min (variance(:)), iscomplex (sqrt (variance)), ...
          iscomplex (sqrt (max (variance, 0))));
end

% The compiled functions (exist gives 3 for an .oct or a .mex file), not
% their help files alone.
if (exist ("summed_area_stack") != 3 || exist ("channel_products") != 3)
  error ("box_rounding: summed_area_stack and channel_products are not built for Octave");
end
u = imread (file_in_path (IMAGE_PATH, "octave-sombrero.png"));
s = 9;
printf ("octave-sombrero.png, %d x %d x %d, every %dx%d window of each plane\n", size (u), s, s);
report ("im2double", double (u) / 255, s);
X = double (u) / 255;
report ("im2double, each plane centred", X - mean (mean (X, 1), 2), s);
report ("double (integer values)", double (u), s);

%!test  # the counts summed_area_stack's help text quotes
%! text = evalc ("source (file_in_loadpath ('box_rounding.m'))");
%! quoted = {"im2double:\n  windows of zeros: 3640; their sums non-zero: 3464, below zero: 2049"
%!           "variances: 401154, below zero: 39218, smallest -1.45e-11"
%!           "each plane centred:\n  windows of zeros: 0; their sums non-zero: 0, below zero: 0, smallest 0, largest 0\n  variances: 401154, below zero: 105782, smallest -2.86e-12"
%!           "double (integer values):\n  windows of zeros: 3640; their sums non-zero: 0, below zero: 0, smallest 0, largest 0\n  variances: 401154, below zero: 0, smallest 0; sqrt complex: 0"};
%! for k = 1:numel (quoted)
%!   assert (! isempty (strfind (text, quoted{k})), "not printed: %s", quoted{k});
%! end
