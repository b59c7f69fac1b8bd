function [descriptors, corners] = covariance_descriptors (picture, window)
% COVARIANCE_DESCRIPTORS  Covariance descriptors of an image's square windows.
%   [D, CORNERS] = covariance_descriptors (PICTURE, WINDOW) gives the
%   covariance of the pixel features in every WINDOW-by-WINDOW square of
%   PICTURE (default 32) at half-window steps: row k of D is the packed
%   covariance of the window whose top left pixel is CORNERS(k, :) (row,
%   column), as sympack packs the 7-by-7 matrix (28 entries, off-diagonal
%   ones times 1.4142, so that Euclidean distances between rows are nearly
%   Frobenius distances between the matrices). An image smaller than one
%   window gives no rows.
%
%   PICTURE is what imread returns, or the name of a file for imread to
%   read: gray or RGB, of an integer class (scaled to 0..1), logical or
%   floating point. The features are pixel_features' (the pixel's
%   position, its intensity and the absolute first and second derivatives
%   of the intensity), as in region_covariance.m, which checks the same
%   computation against cov over each region.
%
%   channel_products gives the products of every pair of features,
%   summed_area_stack the summed-area tables of the features and of the
%   products, and each window's covariance then takes four look-ups per
%   plane. The result depends on PICTURE and WINDOW alone, so any process
%   computes the same bits for an image, whichever other images it does.
  if nargin < 2
    window = 32;
  end
  if ~isscalar (window) || window < 2 || window ~= fix (window)
    error ('covariance_descriptors: WINDOW must be an integer of 2 or more');
  end
  if ischar (picture) || isstring (picture)
    picture = imread (char (picture));
  end
  if isinteger (picture)
    picture = double (picture) / double (intmax (class (picture)));
  else
    picture = double (picture);
  end
  switch size (picture, 3)
    case 1
      I = picture;
    case 3
      I = 0.2989 * picture(:, :, 1) + 0.5870 * picture(:, :, 2) + 0.1140 * picture(:, :, 3);
    otherwise
      error ('covariance_descriptors: PICTURE must be gray or RGB, not of %d channels', size (picture, 3));
  end
  [H, W] = size (I);
  [F, a, b] = pixel_features (I);

  step = floor (window / 2);
  [c1, r1] = meshgrid (1:step:W - window + 1, 1:step:H - window + 1);
  corners = [r1(:), c1(:)];
  if isempty (corners)
    corners = zeros (0, 2);
    descriptors = zeros (0, numel (a));
    return;
  end
  SF = summed_area_stack (F);
  SP = summed_area_stack (channel_products (F));
  r2 = corners(:, 1) + window - 1;
  c2 = corners(:, 2) + window - 1;
  n = window ^ 2;
  p = rectangle_sums (SF, corners(:, 1), r2, corners(:, 2), c2);
  Q = rectangle_sums (SP, corners(:, 1), r2, corners(:, 2), c2);
  packed = (Q - p(:, a) .* p(:, b) / n) / (n - 1);
  % Rounding in the look-ups, which subtract nearly equal sums, can leave a
  % flat window's variance slightly below zero: clamped at zero.
  diagonal = a == b;
  packed(:, diagonal) = max (packed(:, diagonal), 0);
  weight = ones (1, numel (a));
  weight(~diagonal) = 1.4142;
  descriptors = packed .* weight;
end

%!test  # each row is sympack of its window's feature covariance, as cov gives it
%! rand ("state", 1);
%! picture = rand (40, 48);
%! [D, corners] = covariance_descriptors (picture, 16);
%! assert (size (D), [20 28]);
%! assert (sortrows (corners), [kron([1; 9; 17; 25], ones (5, 1)), repmat([1; 9; 17; 25; 33], 4, 1)]);
%! F = pixel_features (picture);
%! for k = 1:rows (D)
%!   C = cov (reshape (F(corners(k, 1) + (0:15), corners(k, 2) + (0:15), :), [], 7));
%!   assert (D(k, :), sympack (C)', 1e-9 * max (abs (C(:))));
%! end
%! assert (size (covariance_descriptors (picture(1:10, 1:10), 16)), [0 28]);
