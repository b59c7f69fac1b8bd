% CHANNEL_PRODUCTS  Per-pixel products of channel pairs, for region covariance.
%
%   P = CHANNEL_PRODUCTS(X)
%
%   For an H-by-W-by-C double array X returns the H-by-W-by-C*(C+1)/2 double
%   array P whose planes are the products X(:,:,a) .* X(:,:,b) for every pair
%   of channels a <= b, in the order SYMPACK packs a C-by-C matrix:
%
%     (1,1), (1,2), ..., (1,C), (2,2), (2,3), ..., (C,C)
%
%   No pair is weighted, so at every pixel squeeze(P(i,j,:)) is the packed
%   upper triangle of x*x' with x = squeeze(X(i,j,:)), and
%   SYMUNPACK(squeeze(P(i,j,:)), C) gives x*x' back. A two-dimensional X is
%   one channel: P is X .* X. Each element is one IEEE multiplication, so
%   results are the same bits on every platform, NaN aside: a NaN product is
%   NaN everywhere, but of two NaN factors of different sign or payload,
%   which one the product carries depends on the order in which the compiler
%   put the operands and on the processor, and may differ from the host's
%   own X(:,:,a) .* X(:,:,b). Calls with 2^21 cells or more to write and read
%   (about H*W*C*(C+3)/2) share the pixels out over up to four threads, as
%   the CPUs, a CPU quota and (on Linux) the load on those CPUs allow;
%   smaller ones run on the calling thread. Every thread computes in the
%   calling thread's floating-point state (rounding, flush to zero), and
%   the exception flags they raise are the calling thread's afterwards, so
%   the results and flags are the same either way.
%
%   Together with SUMMED_AREA_STACK this gives the second moments of the
%   channels over any rectangle in constant time, and so the covariance of
%   the channels over any rectangle of n pixels, (Q - p*p'/n)/(n - 1), from
%   its sums p and sums of products Q (examples/region_covariance.m). That
%   subtracts nearly equal sums: on fractional data a flat rectangle's
%   variance can come out slightly below zero, where sqrt gives complex
%   numbers (on im2double of octave-sombrero.png, 39,218 of its 401,154
%   9-by-9 variances, down to -1.45e-11). Clamp variances at zero before
%   sqrt, sqrt(max(v, 0)), or use double() of the integer image, whose
%   tables are exact and whose variances are never below zero
%   (examples/box_rounding.m; SUMMED_AREA_STACK's help has the figures).
%
%   X: double, real (of a complex X only the real part is read), two or more
%   dimensions; an H-by-W-by-C-by-D4... X is a set of H-by-W-by-C stacks and P
%   has the size [H, W, C*(C+1)/2, D4, ...]. Empty inputs give empty outputs
%   of the matching size. An image read by imread (uint8 or uint16) is
%   refused: convert it with double() or im2double().
%
%   Errors: "sorry class not supported!" (any class but double, and sparse
%   arrays, in either host), "Input is too large." (C*(C+1) or the number of
%   elements of P above 2^31 - 1, more than 64 dimensions, or any dimension
%   of 2^31 or more, which only an empty X can have), "Exactly one input
%   arguments required.", "Too many output arguments.".
%
%   Example:
%     P = channel_products(reshape([2 3 5], 1, 1, 3));
%     squeeze(P)'                             % [4 6 10 9 15 25]
%
%   See also SUMMED_AREA_STACK, SYMPACK, SYMUNPACK.

function varargout = channel_products(varargin)  %#ok<STOUT,INUSD>
% Runs only where the compiled function is missing: a MEX file (in Octave
% also an oct file) of the same name in this folder takes precedence.
mexplugins_missing(mfilename('fullpath'));
end

% Demos: "demo channel_products" in Octave shows them.

%!demo
%! ## The covariance of three channels over a rectangle, from two tables
%! X = rand (40, 50, 3);
%! SX = summed_area_stack (X);
%! SP = summed_area_stack (channel_products (X));
%! r1 = 5; r2 = 24; c1 = 10; c2 = 39;
%! n = (r2 - r1 + 1) * (c2 - c1 + 1);
%! box_sums = @(S) squeeze (S(r2+1, c2+1, :) - S(r1, c2+1, :) - S(r2+1, c1, :) + S(r1, c1, :));
%! p = box_sums (SX);
%! Q = symunpack (box_sums (SP), 3);
%! C = (Q - p * p' / n) / (n - 1)
%! direct = cov (reshape (X(r1:r2, c1:c2, :), [], 3))

%!demo
%! ## Covariance descriptors of every window of an image, with a picture of
%! ## how close each is to one window's (examples/region_covariance.m),
%! ## written to the current folder
%! here = fileparts (which ("channel_products"));
%! places = {file_in_loadpath("region_covariance.m"), ...
%!           fullfile(here, "examples", "region_covariance.m"), ...
%!           fullfile(fileparts (here), "examples", "region_covariance.m")};
%! installed = pkg ("list", "mexplugins");
%! if (! isempty (installed))
%!   places{end+1} = fullfile (installed{1}.dir, "examples", "region_covariance.m");
%! end
%! places = places(cellfun (@(f) ! isempty (f) && exist (f, "file") == 2, places));
%! if (isempty (places))
%!   error ("examples/region_covariance.m is neither beside channel_products nor on the path");
%! end
%! source (places{1});

% Tests: "test channel_products" in Octave runs them (MATLAB reads them as comments).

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

%!function P = products_reference (X)
%!  ## One multiplication per element, pairs a <= b in packed order, the
%!  ## channel-b value on the left.
%!  sz = size (X);
%!  h = sz(1);
%!  w = sz(2);
%!  c = size (X, 3);
%!  blocks = prod (sz(4:end));
%!  P = zeros (h, w, c * (c + 1) / 2, blocks);
%!  X = reshape (X, h, w, c, blocks);
%!  p = 0;
%!  for a = 1:c
%!    for b = a:c
%!      p++;
%!      P(:, :, p, :) = X(:, :, b, :) .* X(:, :, a, :);
%!    end
%!  end
%!  P = reshape (P, [h, w, c * (c + 1) / 2, sz(4:end)]);
%!endfunction

%!function X = random_stack (sz)
%!  X = (rand (sz) - 0.5) .* 10 .^ randi ([-6 6], sz);
%!endfunction

%!assert (squeeze (channel_products (reshape ([2 3 5], 1, 1, 3)))', [4 6 10 9 15 25])

%!test  # bit for bit one multiplication per element, on a table of shapes
%! shapes = {[1 1], [1 7 3], [2 5 2], [3 4 8], [5 3 3], [317 29 3], [64 65 5], ...
%!           [1 1 1], [9 1 2], [4 5 3 2]};
%! for k = 1:numel (shapes)
%!   X = random_stack (shapes{k});
%!   assert_same_bits (channel_products (X), products_reference (X));
%! end

%!test  # a two-dimensional input is one channel: its squares
%! X = random_stack ([2 3]);
%! assert_same_bits (channel_products (X), X .* X);

%!test  # pair planes in the order sympack packs, read back by symunpack
%! x = [2; -3; 5; 7];
%! P = channel_products (reshape (x, 1, 1, 4));
%! assert (symunpack (squeeze (P), 4), x * x');
%! X = random_stack ([3 4 2]);
%! P = channel_products (X);
%! assert_same_bits (P(:, :, 1), X(:, :, 1) .* X(:, :, 1));
%! assert_same_bits (P(:, :, 2), X(:, :, 2) .* X(:, :, 1));
%! assert_same_bits (P(:, :, 3), X(:, :, 2) .* X(:, :, 2));

%!test  # NaN, infinity times zero, negative zero squared
%! P = channel_products (cat (3, [NaN 1 -0], [2 Inf 3]));
%! assert_same_bits (P(:, :, 1), [NaN 1 0]);
%! assert_same_bits (P(:, :, 2), [NaN Inf -0]);
%! assert_same_bits (P(:, :, 3), [4 Inf 9]);
%! P = channel_products (cat (3, 0, Inf));
%! assert (isnan (P(2)));

%!test  # empty and degenerate shapes
%! assert_same_bits (channel_products (zeros (4, 5, 0)), zeros (4, 5, 0));
%! assert_same_bits (channel_products (zeros (0, 5, 3)), zeros (0, 5, 6));
%! assert_same_bits (channel_products (zeros (4, 0, 2)), zeros (4, 0, 3));
%! assert_same_bits (channel_products (zeros (0, 0)), zeros (0, 0));
%! assert (channel_products (-3), 9);

%!test  # more than three dimensions: every block, none dropped
%! X = random_stack ([3 4 3 2]);
%! P = channel_products (X);
%! assert (size (P), [3 4 6 2]);
%! assert_same_bits (P, products_reference (X));

%!test  # a complex stack gives the products of its real part
%! X = random_stack ([4 3 3]);
%! P = channel_products (complex (X, ones (size (X))));
%! assert (isreal (P));
%! assert_same_bits (P, channel_products (X));

%!test  # no output requested: the result is ans
%! channel_products (cat (3, 2, 3));
%! assert (squeeze (ans), [4; 6; 9]);

%!test  # help text
%! text = evalc ("help channel_products");
%! assert (! isempty (strfind (text, "P = CHANNEL_PRODUCTS(X)")));
%! assert (! isempty (strfind (text, "See also SUMMED_AREA_STACK, SYMPACK, SYMUNPACK.")));

%!error <^channel_products: Exactly one input arguments required\.$> channel_products ()
%!error <^channel_products: Exactly one input arguments required\.$> channel_products (1, 2)
%!error <^channel_products: Exactly one input arguments required\.$> channel_products (single (1), 2)
%!error <^channel_products: Too many output arguments\.$> [a, b] = channel_products (1)
%!error <^channel_products: Too many output arguments\.$> [a, b] = channel_products (single (1))
%!error <^channel_products: sorry class not supported!$> channel_products (single (1))
%!error <^channel_products: sorry class not supported!$> channel_products (int32 ([1 2]))
%!error <^channel_products: sorry class not supported!$> channel_products (uint8 (ones (2, 2, 3)))
%!error <^channel_products: sorry class not supported!$> channel_products (true (2))
%!error <^channel_products: sorry class not supported!$> channel_products ("ab")
%!error <^channel_products: sorry class not supported!$> channel_products ({1})
%!error <^channel_products: sorry class not supported!$> channel_products (sparse (eye (3)))
%!error <^channel_products: Input is too large\.$> channel_products (zeros (1, 1, 65536))
%!error <^channel_products: Input is too large\.$> channel_products (zeros (2^31, 0))
%!error <^channel_products: Input is too large\.$> channel_products (zeros (0, 2^31))
%!error <^channel_products: Input is too large\.$> channel_products (zeros (3, 1, 46340))
