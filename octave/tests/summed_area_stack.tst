## summed_area_stack as an Octave user sees it.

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

%!test <the four look-ups of the help text>
%! S = summed_area_stack ([1 2 3; 4 5 6]);
%! assert (S(3,4) - S(1,4) - S(3,2) + S(1,2), 16);

%!test <bit for bit the recurrence, on a table of shapes>
%! shapes = {[1 1], [1 9], [9 1], [2 2], [3 7 2], [7 8], [8 7], [13 17 4], ...
%!           [64 33 5], [100 61 9], [5 3 1], [6 10 2 3]};
%! for k = 1:numel (shapes)
%!   X = random_stack (shapes{k});
%!   assert_same_bits (summed_area_stack (X), summed_area_reference (X));
%! end

%!test <each cell rounded in the order of the recurrence>
%! S = summed_area_stack ([0.1 0.1; 0.3 0.3]);
%! assert (S(3, 3), 0.8000000000000002);
%! assert (S(3, 3) != 0.8);

%!test <negative zeros: the running sums keep them, the interior does not>
%! S = summed_area_stack (-zeros (3, 4));
%! negative = false (4, 5);
%! negative(2, 2:end) = true;
%! negative(2:end, 2) = true;
%! assert (signbit (S), negative);
%! assert (all (S(:) == 0));

%!test <an infinity and a NaN spread as the recurrence spreads them>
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

%!test <empty and degenerate shapes>
%! assert_same_bits (summed_area_stack (zeros (0, 0)), 0);
%! assert_same_bits (summed_area_stack (zeros (0, 4)), zeros (1, 5));
%! assert_same_bits (summed_area_stack (zeros (3, 0, 2)), zeros (4, 1, 2));
%! assert_same_bits (summed_area_stack (zeros (5, 6, 0)), zeros (6, 7, 0));
%! assert (summed_area_stack (7), [0 0; 0 7]);
%! assert (summed_area_stack ([1 2 3]), [0 0 0 0; 0 1 3 6]);
%! assert (summed_area_stack ([1; 2; 3]), [0 0; 0 1; 0 3; 0 6]);

%!test <more than three dimensions: every plane, none dropped>
%! X = random_stack ([4 5 2 3]);
%! S = summed_area_stack (X);
%! assert (size (S), [5 6 2 3]);
%! assert_same_bits (S, summed_area_reference (X));

%!test <a complex stack gives the tables of its real part>
%! X = random_stack ([4 3 2]);
%! S = summed_area_stack (complex (X, ones (size (X))));
%! assert (isreal (S));
%! assert_same_bits (S, summed_area_stack (X));

%!test <no output requested: the result is ans>
%! summed_area_stack ([1 2; 3 4]);
%! assert (ans, [0 0 0; 0 1 3; 0 4 10]);

%!test <help text>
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
