function sums = rectangle_sums (S, r1, r2, c1, c2)
% RECTANGLE_SUMS  Sums over rectangles from summed-area tables.
%   SUMS = rectangle_sums (S, R1, R2, C1, C2) gives the sum over rows
%   R1..R2 and columns C1..C2 (column vectors, one rectangle a row) of
%   every plane of the summed-area tables S, as summed_area_stack returns
%   them (a leading row and column of zeros): SUMS(k, p) is rectangle k's
%   sum in plane p, from four of the plane's entries. Used by
%   region_covariance.m and covariance_descriptors.m.
  rows_S = size (S, 1);
  plane = (0:size (S, 3) - 1) * rows_S * size (S, 2);
  at = @(r, c) S(r + (c - 1) * rows_S + plane);
  sums = at (r2 + 1, c2 + 1) - at (r1, c2 + 1) - at (r2 + 1, c1) + at (r1, c1);
end

%!test  # each rectangle's sum in each plane, as a direct sum gives it
%! X = reshape (1:60, 4, 5, 3);
%! r1 = [1; 2; 4]; r2 = [4; 3; 4]; c1 = [1; 2; 5]; c2 = [5; 4; 5];
%! sums = rectangle_sums (summed_area_stack (X), r1, r2, c1, c2);
%! for k = 1:3
%!   assert (sums(k, :), squeeze (sum (sum (X(r1(k):r2(k), c1(k):c2(k), :), 1), 2))');
%! end
