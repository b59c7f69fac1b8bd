function [F, a, b] = pixel_features (I)
% PIXEL_FEATURES  The feature planes of an intensity image, for covariance descriptors.
%   [F, A, B] = pixel_features (I) gives, for the intensity image I (a
%   real matrix), the H-by-W-by-7 stack F of every pixel's features: its
%   column and row, its intensity and the absolute first and second
%   derivatives of the intensity across and down, each less its mean over
%   the image. Plane k of channel_products (F) is the product of the
%   features A(k) and B(k): the pairs A <= B in sympack's packed order,
%   (1,1), (1,2), ..., (7,7).
%
%   Centring does not change any covariance, and the summed-area tables of
%   centred features hold smaller sums, so less is lost when four of their
%   entries are combined (rectangle_sums). Used by region_covariance.m and
%   covariance_descriptors.m.
  [H, W] = size (I);
  [x, y] = meshgrid (1:W, 1:H);
  Ix = conv2 (I, [1 0 -1] / 2, 'same');
  Iy = conv2 (I, [1; 0; -1] / 2, 'same');
  Ixx = conv2 (I, [1 -2 1], 'same');
  Iyy = conv2 (I, [1; -2; 1], 'same');
  F = cat (3, x, y, I, abs (Ix), abs (Iy), abs (Ixx), abs (Iyy));
  F = F - mean (mean (F, 1), 2);
  d = size (F, 3);
  a = zeros (1, 0);
  b = zeros (1, 0);
  for i = 1:d
    a = [a, repmat(i, 1, d - i + 1)];
    b = [b, i:d];
  end
end

%!test  # every pixel's features, each less its mean, and the pairs in packed order
%! I = magic (5) / 25;
%! [F, a, b] = pixel_features (I);
%! assert (size (F), [5 5 7]);
%! [x, y] = meshgrid (1:5, 1:5);
%! assert (F(:, :, 1:3), cat (3, x - 3, y - 3, I - mean (I(:))), 1e-15);
%! assert (F(:, :, 4) + mean (mean (abs (conv2 (I, [1 0 -1] / 2, "same")))), abs (conv2 (I, [1 0 -1] / 2, "same")), 1e-15);
%! assert (max (abs (mean (mean (F, 1), 2))), 0, 1e-15);
%! assert (a, repelem (1:7, 7:-1:1));
%! assert (b, cell2mat (arrayfun (@(i) i:7, 1:7, "uniformoutput", false)));
