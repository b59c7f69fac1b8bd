% The four plug-ins together: covariances of image regions from summed-area
% tables of features and of their pair products, in one packed order. Test
% blocks only: "test plugins_together" in Octave runs them beside a build of
% the four.

%!function [a, b] = packed_pairs (d)
%!  a = [];
%!  b = [];
%!  for i = 1:d
%!    a = [a, repmat(i, 1, d - i + 1)];
%!    b = [b, i:d];
%!  end
%!endfunction

%!function s = rectangle_sum (S, r1, r2, c1, c2)
%!  s = squeeze (S(r2 + 1, c2 + 1, :) - S(r1, c2 + 1, :) - S(r2 + 1, c1, :) + S(r1, c1, :));
%!endfunction

%!test  # one packed order: channel_products, symunpack and sympack agree bit for bit
%! x = [0.3; -2.5; 7.25; 1e-3; -40];
%! v = squeeze (channel_products (reshape (x, 1, 1, 5)));
%! assert (symunpack (v, 5), x * x');
%! [a, b] = packed_pairs (5);
%! weight = ones (15, 1);
%! weight(a != b) = 1.4142;
%! assert (sympack (x * x'), v .* weight);

%!test  # sums over any rectangle from four look-ups
%! F = rand (23, 17, 3) - 0.5;
%! S = summed_area_stack (F);
%! SP = summed_area_stack (channel_products (F));
%! [a, b] = packed_pairs (3);
%! for r1 = 1:4:23
%!   for c1 = 1:3:17
%!     r2 = min (23, r1 + 5);
%!     c2 = min (17, c1 + 7);
%!     block = reshape (F(r1:r2, c1:c2, :), [], 3);
%!     assert (rectangle_sum (S, r1, r2, c1, c2), sum (block, 1)', 1e-12);
%!     assert (rectangle_sum (SP, r1, r2, c1, c2), sum (block(:, a) .* block(:, b), 1)', 1e-12);
%!   end
%! end

%!test  # region covariances equal cov over the region's pixels
%! rand ("state", 7);
%! [x, y] = meshgrid (1:60, 1:45);
%! I = sin (x / 7) .* cos (y / 5) + 0.1 * rand (45, 60);
%! F = cat (3, x, y, I, abs (conv2 (I, [1 0 -1] / 2, "same")), abs (conv2 (I, [1; 0; -1] / 2, "same")));
%! F = F - mean (mean (F, 1), 2);
%! d = size (F, 3);
%! [a, b] = packed_pairs (d);
%! SF = summed_area_stack (F);
%! SP = summed_area_stack (channel_products (F));
%! spread = std (reshape (F, [], d));
%! for k = 1:200
%!   r = randi (44);
%!   r(2) = r + randi (45 - r);
%!   c = randi (60);
%!   c(2) = c + randi (61 - c) - 1;
%!   n = (r(2) - r(1) + 1) * (c(2) - c(1) + 1);
%!   p = rectangle_sum (SF, r(1), r(2), c(1), c(2));
%!   Q = rectangle_sum (SP, r(1), r(2), c(1), c(2));
%!   C = symunpack ((Q - p(a) .* p(b) / n) / (n - 1), d);
%!   direct = cov (reshape (F(r(1):r(2), c(1):c(2), :), [], d));
%!   assert (abs (C - direct) ./ (spread' * spread) < 1e-10);
%! end
