% SUMMED_AREA_STACK  Integral images (summed area, summed-area tables) by plane.
%
%   S = SUMMED_AREA_STACK(X)
%
%   For an H-by-W-by-C double array X returns the (H+1)-by-(W+1)-by-C double
%   array S with
%
%     S(r,c,k) = sum of X(i,j,k) over i < r and j < c
%
%   so the first row and the first column of every plane are zero and
%   S(H+1,W+1,k) is the sum of plane k. The sum of any rectangle
%   X(r1:r2, c1:c2, k) then takes four look-ups:
%
%     S(r2+1,c2+1,k) - S(r1,c2+1,k) - S(r2+1,c1,k) + S(r1,c1,k)
%
%   Every cell is rounded exactly as the plain recurrence computes it: running
%   sums along the first row and down the first column, and
%   ((left + upper) + X(r,c)) - upper-left everywhere else, so results are the
%   same bits on every platform. NaN is the one exception: a cell that is
%   NaN is NaN everywhere, but where NaNs of different sign or payload meet
%   in one addition, which one the result carries depends on the order in
%   which the compiler put the operands and on the processor, and may
%   differ from the host's own arithmetic on the same values. An infinity
%   spreads as the recurrence spreads it: an Inf at X(i,j) gives Inf in row
%   i+1 and column j+1 of S from there on, and NaN below and right of them,
%   where the recurrence subtracts the Inf from itself
%   (summed_area_stack([Inf 1; 1 1]) is [0 0 0; 0 Inf Inf; 0 Inf NaN],
%   where cumsum(cumsum(X,1),2) gives Inf); a -Inf the same. Calls with
%   2^21 cells or more to write and read (about 2*H*W*C) share the planes
%   out over up to four threads, as the CPUs, a CPU quota and (on Linux)
%   the load on those CPUs allow, a single plane in tiles (one lower than
%   88 rows or narrower than 129 columns stays on the calling thread);
%   smaller calls run on the calling thread. Every thread computes in the
%   calling thread's floating-point state (rounding, flush to zero), and
%   the exception flags they raise are the calling thread's afterwards, so
%   the results and flags are the same either way.
%
%   Accuracy: on integer-valued X (double() of an integer image, say) every
%   cell is exact, and the same as cumsum(cumsum(X,1),2), as long as the
%   sums stay below 2^53 (true of any image of 8- or 16-bit values). Other
%   data is rounded more than by cumsum, since each cell adds and subtracts
%   sums the size of the table's: on im2double of the 286-by-489 RGB image
%   octave-sombrero.png the tables differ from cumsum(cumsum(X,1),2) by up
%   to 3.4e3 units in the last place (3.1e-8, or 2.4e-13 of the largest
%   sum), where cumsum is within 1.9e-10 of the exact sums. Centring each
%   plane first, X - mean(mean(X,1),2), as examples/region_covariance.m
%   does, keeps the sums smaller; how much that helps depends on the image:
%   on that one the difference only drops to 2.5e-8, on 1080-by-1920 8-bit
%   noise from 9.5e-8 to 9.3e-11 (examples/summed_area_accuracy.m).
%
%   Box sums and variances: the four look-ups subtract table entries far
%   larger than a small box's sum, so on fractional data a box of zeros does
%   not sum to zero and a flat box's variance (Q - p^2/n)/(n - 1), from the
%   tables of X and of CHANNEL_PRODUCTS(X), can come out below zero, where
%   sqrt gives complex numbers. On im2double of octave-sombrero.png, 3,464
%   of the 3,640 9-by-9 boxes of zeros in its planes sum to non-zero values
%   (2,049 below zero, all within 1.7e-10 of zero), and 39,218 of its
%   401,154 9-by-9 variances are below zero (down to -1.45e-11); centring
%   the planes does not cure it (105,782, down to -2.9e-12). Clamp
%   variances at zero before sqrt, sqrt(max(v, 0)), or use double() of the
%   integer image, whose tables are exact: every box of zeros then sums to
%   0 and no variance is below zero, as long as the sums of squares stay
%   below 2^53 (examples/box_rounding.m).
%
%   X: double, real (of a complex X only the real part is read), two or more
%   dimensions; an H-by-W-by-D3-by-D4... X is a stack of D3*D4*... planes and
%   S has the size [H+1, W+1, D3, D4, ...]. Empty planes give all-zero tables,
%   so an empty X may still ask for a large S: summed_area_stack(zeros(0, 0,
%   1e9)) asks the host for 8 GB of zeros.
%   An image read by imread (uint8 or uint16) is refused: convert it with
%   double() (exact tables of its integer values) or im2double() (values
%   from 0 to 1).
%
%   Errors: "sorry class not supported!" (any class but double, and sparse
%   arrays, in either host), "Input is too large." ((H+1)*(W+1)*C above
%   2^31 - 1, more than 64 dimensions, or any dimension of 2^31 or more,
%   which only an empty X can have), "Exactly one input arguments
%   required.", "Too many output arguments.".
%
%   Example:
%     S = summed_area_stack([1 2 3; 4 5 6])   % [0 0 0 0; 0 1 3 6; 0 5 12 21]
%     S(3,4) - S(1,4) - S(3,2) + S(1,2)       % 16, the sum of X(1:2, 2:3)
%
%   See also CHANNEL_PRODUCTS, SYMPACK, SYMUNPACK.

function varargout = summed_area_stack(varargin)  %#ok<STOUT,INUSD>
% Runs only where the compiled function is missing: a MEX file (in Octave
% also an oct file) of the same name in this folder takes precedence.
mexplugins_missing(mfilename('fullpath'));
end

% Demos: "demo summed_area_stack" in Octave shows them.

%!demo
%! ## The sum of any rectangle of a plane from four look-ups
%! X = magic (6)
%! S = summed_area_stack (X);
%! r1 = 2; r2 = 4; c1 = 3; c2 = 5;
%! box_sum = S(r2+1, c2+1) - S(r1, c2+1) - S(r2+1, c1) + S(r1, c1)
%! direct = sum (sum (X(r1:r2, c1:c2)))

% Tests: "test summed_area_stack" in Octave runs them (MATLAB reads them as comments).

%!function assert_same_bits (actual, expected)
%!  ## Class, size and every bit of the elements agree (NaN payloads and the
%!  ## sign of zero included), which assert's tolerance-free compare ignores.
%!  assert (class (actual), class (expected));
%!  assert (size (actual), size (expected));
%!  width = {"double", "uint64"; "single", "uint32"};
%!  row = find (strcmp (width(:, 1), class (actual)));
%!  if (isempty (row))
%!    assert (isequal (actual, expected));
%!  else
%!    assert (typecast (actual(:), width{row, 2}), typecast (expected(:), width{row, 2}));
%!  end
%!endfunction

%!function S = summed_area_reference (X)
%!  ## The plain recurrence, cell by cell in row order, for all planes at
%!  ## once: running sums on the first row and column, then
%!  ## ((left + upper) + x) - upper-left.
%!  sz = size (X);
%!  [h, w, c] = size (X);
%!  S = zeros (h + 1, w + 1, c);
%!  if (h > 0 && w > 0)
%!    S(2, 2, :) = X(1, 1, :);
%!    for j = 2:w
%!      S(2, j + 1, :) = S(2, j, :) + X(1, j, :);
%!    end
%!    for i = 2:h
%!      S(i + 1, 2, :) = X(i, 1, :) + S(i, 2, :);
%!      for j = 2:w
%!        S(i + 1, j + 1, :) = ((S(i + 1, j, :) + S(i, j + 1, :)) + X(i, j, :)) - S(i, j, :);
%!      end
%!    end
%!  end
%!  S = reshape (S, [h + 1, w + 1, sz(3:end)]);
%!endfunction

%!function X = random_stack (sz)
%!  X = (rand (sz) - 0.5) .* 10 .^ randi ([-6 6], sz);
%!endfunction

%!assert (summed_area_stack ([1 2 3; 4 5 6]), [0 0 0 0; 0 1 3 6; 0 5 12 21])

%!test  # the four look-ups of the help text
%! S = summed_area_stack ([1 2 3; 4 5 6]);
%! assert (S(3,4) - S(1,4) - S(3,2) + S(1,2), 16);

%!test  # bit for bit the recurrence, on a table of shapes
%! shapes = {[1 1], [1 9], [9 1], [2 2], [3 7 2], [7 8], [8 7], [13 17 4], ...
%!           [64 33 5], [100 61 9], [5 3 1], [6 10 2 3]};
%! for k = 1:numel (shapes)
%!   X = random_stack (shapes{k});
%!   assert_same_bits (summed_area_stack (X), summed_area_reference (X));
%! end

%!test  # each cell rounded in the order of the recurrence
%! S = summed_area_stack ([0.1 0.1; 0.3 0.3]);
%! assert (S(3, 3), 0.8000000000000002);
%! assert (S(3, 3) != 0.8);

%!test  # integer-valued planes: exact, the same bits as cumsum, while the sums stay below 2^53
%! X = double (randi ([0 2^20], 300, 200, 2));
%! X(:, :, 2) = -X(:, :, 2);
%! S = summed_area_stack (X);
%! assert_same_bits (S(2:end, 2:end, :), cumsum (cumsum (X, 1), 2));
%! assert (S(end, end, :), reshape (sum (reshape (X, [], 2)), 1, 1, 2));

%!test  # negative zeros: the running sums keep them, the interior does not
%! S = summed_area_stack (-zeros (3, 4));
%! negative = false (4, 5);
%! negative(2, 2:end) = true;
%! negative(2:end, 2) = true;
%! assert (signbit (S), negative);
%! assert (all (S(:) == 0));

%!test  # an infinity and a NaN spread as the recurrence spreads them
%! X = ones (5, 6);
%! X(2, 3) = Inf;
%! S = summed_area_stack (X);
%! assert (all (isinf (S(3, 4:end))));
%! assert (all (isinf (S(3:end, 4))));
%! assert (all (all (isnan (S(4:end, 5:end)))));
%! assert (all (all (isfinite (S([1:2], :)))) && all (all (isfinite (S(:, 1:3)))));
%! X(2, 3) = NaN;
%! S = summed_area_stack (X);
%! assert (all (all (isnan (S(3:end, 4:end)))));
%! assert (sum (isnan (S(:))), 4 * 4);
%! assert (summed_area_stack ([Inf 1; 1 1]), [0 0 0; 0 Inf Inf; 0 Inf NaN]);

%!test  # empty and degenerate shapes
%! assert_same_bits (summed_area_stack (zeros (0, 0)), 0);
%! assert_same_bits (summed_area_stack (zeros (0, 4)), zeros (1, 5));
%! assert_same_bits (summed_area_stack (zeros (3, 0, 2)), zeros (4, 1, 2));
%! assert_same_bits (summed_area_stack (zeros (5, 6, 0)), zeros (6, 7, 0));
%! assert (summed_area_stack (7), [0 0; 0 7]);
%! assert (summed_area_stack ([1 2 3]), [0 0 0 0; 0 1 3 6]);
%! assert (summed_area_stack ([1; 2; 3]), [0 0; 0 1; 0 3; 0 6]);

%!test  # more than three dimensions: every plane, none dropped
%! X = random_stack ([4 5 2 3]);
%! S = summed_area_stack (X);
%! assert (size (S), [5 6 2 3]);
%! assert_same_bits (S, summed_area_reference (X));

%!test  # a complex stack gives the tables of its real part
%! X = random_stack ([4 3 2]);
%! S = summed_area_stack (complex (X, ones (size (X))));
%! assert (isreal (S));
%! assert_same_bits (S, summed_area_stack (X));

%!test  # no output requested: the result is ans
%! summed_area_stack ([1 2; 3 4]);
%! assert (ans, [0 0 0; 0 1 3; 0 4 10]);

%!test  # help text
%! text = evalc ("help summed_area_stack");
%! assert (! isempty (strfind (text, "S = SUMMED_AREA_STACK(X)")));
%! assert (! isempty (strfind (text, "See also CHANNEL_PRODUCTS, SYMPACK, SYMUNPACK.")));

%!error <^summed_area_stack: Exactly one input arguments required\.$> summed_area_stack ()
%!error <^summed_area_stack: Exactly one input arguments required\.$> summed_area_stack (1, 2)
%!error <^summed_area_stack: Exactly one input arguments required\.$> summed_area_stack (single (1), 2)
%!error <^summed_area_stack: Too many output arguments\.$> [a, b] = summed_area_stack (1)
%!error <^summed_area_stack: Too many output arguments\.$> [a, b] = summed_area_stack (single (1))
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack (single (1))
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack (int32 ([1 2]))
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack (uint8 (ones (2, 2, 3)))
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack (true (2))
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack ("ab")
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack ({1})
%!error <^summed_area_stack: sorry class not supported!$> summed_area_stack (sparse (eye (3)))
%!error <^summed_area_stack: Input is too large\.$> summed_area_stack (zeros (65535, 0, 32769))
%!error <^summed_area_stack: Input is too large\.$> summed_area_stack (zeros (2^31, 0))
