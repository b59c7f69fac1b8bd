% SYMPACK  Packed symmetric matrix: upper triangle, off-diagonal times 1.4142.
%
%   V = SYMPACK(A)
%
%   Returns the upper triangle of the N-by-N matrix A, diagonal included, as
%   an N*(N+1)/2-by-1 column, row by row, each row from its diagonal entry
%   rightwards:
%
%     A(1,1), A(1,2), ..., A(1,N), A(2,2), A(2,3), ..., A(N,N)
%
%   Diagonal entries are copied unchanged, bit for bit. Every entry above the
%   diagonal is multiplied by 1.4142 (exactly that constant, not sqrt(2)) in
%   double precision and stored back in A's class. Entries below the
%   diagonal are never read, so a matrix that is not symmetric gives its
%   upper triangle. SYMUNPACK reads this order back.
%
%   Since 1.4142 is not sqrt(2), the packed vector does not keep the
%   Frobenius norm: norm(SYMPACK(C)) falls short of norm(C,'fro') by a
%   relative 1 - 1.4142/sqrt(2) = 9.6e-6 when all of C is off the diagonal,
%   and by less the more of it lies on the diagonal (0 to 7.1e-6 on the
%   7-by-7 region covariances of examples/region_covariance.m, each entry
%   scaled by std(a)*std(b)).
%
%   A: double, single, int16, uint16, int32, uint32, int64 or uint64, real
%   (of a complex A only the real part is read). V has A's class.
%   For the integer classes a weighted entry is truncated toward zero, not
%   rounded; values out of range are not saturated: int16, uint16 and uint32
%   results wrap around, int32 and int64 results give INTMIN of the class,
%   uint64 results of 2^64 and above give 0.
%
%   Shapes: a 0-by-0 A gives a 0-by-1 V. An M-by-N A with M < N gives
%   N*(N+1)/2 entries: its leading M-by-M block packed, the rest zero, so an
%   empty A may still ask for a large V: sympack(zeros(0, 46340)) asks the
%   host for 8.6 GB of zeros.
%   Dimensions past the second count as further columns: an M-by-N-by-K A
%   is read as one M-by-(N*K) matrix, so a stack of K N-by-N matrices is not
%   packed page by page but gives its first page packed and zeros after it,
%   (N*K)*(N*K+1)/2 entries in all. Pack a stack one page at a time:
%     for k = 1:K, V(:,k) = sympack(A(:,:,k)); end
%
%   Errors: "Input must not have more rows than columns." (M > N),
%   "Input is too large." (N*(N+1) above 2^31 - 1; also M or N of 2^31 or
%   more, which only an empty A can have, and which is checked first:
%   sympack(zeros(2^31, 0)) gets this, not the error for M > N), "sorry
%   class not supported!" (int8, uint8, logical, char, non-numeric and
%   sparse A, in either host), "Exactly one input arguments required.",
%   "Too many output arguments.".
%
%   Example:
%     v = sympack([4 2 1; 2 5 3; 1 3 6])   % [4; 2.8284; 1.4142; 5; 4.2426; 6]
%     A = symunpack(v, 3)                  % symmetric again, off-diagonal still weighted
%
%   See also SYMUNPACK, CHANNEL_PRODUCTS, SUMMED_AREA_STACK.

function varargout = sympack(varargin)  %#ok<STOUT,INUSD>
% Runs only where the compiled function is missing: a MEX file (in Octave
% also an oct file) of the same name in this folder takes precedence.
mexplugins_missing(mfilename('fullpath'));
end

% Demos: "demo sympack" in Octave shows them.

%!demo
%! ## A covariance matrix as a vector, and back
%! C = cov (randn (200, 3))
%! v = sympack (C)             # 6 entries, those above the diagonal times 1.4142
%! A = symunpack (v, 3)        # symmetric again, off the diagonal still weighted
%! norm (v) / norm (C, "fro")  # just below 1: 1.4142 is not sqrt (2)

% Tests: "test sympack" in Octave runs them (MATLAB reads them as comments).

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

%!function v = packed_reference (A)
%!  ## The packed walk, one entry at a time: diagonal copied, entries above
%!  ## it weighted in double and stored back truncated toward zero.
%!  m = rows (A);
%!  n = columns (A);
%!  v = zeros (n * (n + 1) / 2, 1, class (A));
%!  k = 0;
%!  for i = 1:m
%!    for j = i:m
%!      k++;
%!      if (i == j)
%!        v(k) = A(i, i);
%!      elseif (isinteger (A))
%!        v(k) = fix (double (A(i, j)) * 1.4142);
%!      else
%!        v(k) = double (A(i, j)) * 1.4142;
%!      end
%!    end
%!  end
%!endfunction

%!function A = random_matrix (n, cls)
%!  ## Full-mantissa values of mixed sign and magnitude; integers kept in a
%!  ## range whose weighted values still fit the class.
%!  if (isfloat (zeros (1, cls)))
%!    A = cast ((rand (n) - 0.5) .* 10 .^ randi ([-6 6], n), cls);
%!  else
%!    lo = double (intmin (cls)) / 1.5;
%!    hi = double (intmax (cls)) / 1.5;
%!    A = cast (fix (lo + (hi - lo) * rand (n)), cls);
%!  end
%!endfunction

%!test  # every accepted class, against the packed walk
%! classes = {"double", "single", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
%! for k = 1:numel (classes)
%!   A = random_matrix (7, classes{k});
%!   v = sympack (A);
%!   assert (size (v), [28 1]);
%!   assert_same_bits (v, packed_reference (A));
%! end

%!assert (sympack ([4 2 1; 2 5 3; 1 3 6]), [4; 2*1.4142; 1.4142; 5; 3*1.4142; 6])
%!assert (sympack (7), 7)
%!assert (sympack ([1 2; 3 4]), [1; 2*1.4142; 4])

%!test  # what the storage rule gives each class
%! ## An entry above the diagonal, and what the plug-in stores for it:
%! ## truncated, wrapping or turned into INTMIN, never saturated or rounded.
%! cases = {
%!   "int16",  30000,                 -23110
%!   "int16",  -30000,                23110
%!   "uint16", 50000,                 5174
%!   "int32",  2000000000,            -2147483648
%!   "uint32", 4000000000,            1361832704
%!   "int64",  7000000000000000000,   intmin("int64")
%!   "uint64", 10000000000000000000,  uint64(14142000000000000000)
%!   "uint64", 15000000000000000000,  0
%!   "int32",  3,                     4
%!   "int32",  -3,                    -4
%!   "single", 3,                     single(3 * 1.4142)
%! };
%! for k = 1:rows (cases)
%!   [cls, x, stored] = cases{k, :};
%!   v = sympack (cast ([0 x; 0 0], cls));
%!   assert_same_bits (v, cast ([0; stored; 0], cls));
%! end

%!test  # diagonal copied bit for bit, special values above it
%! payload = typecast (uint64 (0x7FF8000000000123), "double");
%! v = sympack ([payload, Inf, -Inf; 5, -0, NaN; 6, 7, 8]);
%! assert_same_bits (v, [payload; Inf; -Inf; -0; NaN; 8]);

%!test  # entries below the diagonal are never read
%! A = [1 2 3; NaN 4 5; NaN NaN 6];
%! assert (sympack (A), sympack (triu (A) + triu (A, 1)'));

%!test  # empty and degenerate shapes
%! assert_same_bits (sympack (zeros (0, 0)), zeros (0, 1));
%! assert_same_bits (sympack (zeros (0, 3)), zeros (6, 1));
%! assert_same_bits (sympack (int32 (zeros (0, 2))), int32 (zeros (3, 1)));
%! assert (sympack ([1 2 5; 3 4 6]), [1; 2*1.4142; 4; 0; 0; 0]);
%! assert (sympack ([9 8 7 6]), [9; zeros(9, 1)]);

%!test  # dimensions past the second are further columns, not pages
%! A = cat (3, [1 2; 3 4], [5 6; 7 8], [9 10; 11 12]);
%! v = sympack (A);
%! assert (size (v), [21 1]);
%! assert_same_bits (v, sympack (reshape (A, 2, 6)));
%! assert (v, [1; 2*1.4142; 4; zeros(18, 1)]);

%!test  # a complex input gives the packed real part
%! A = complex ([1 2; 3 4], [5 6; 7 8]);
%! v = sympack (A);
%! assert (isreal (v));
%! assert (v, [1; 2*1.4142; 4]);

%!test  # no output requested: the result is ans
%! sympack ([2 3; 3 5]);
%! assert (ans, [2; 3*1.4142; 5]);

%!test  # help text
%! text = evalc ("help sympack");
%! assert (! isempty (strfind (text, "V = SYMPACK(A)")));
%! assert (! isempty (strfind (text, "See also SYMUNPACK, CHANNEL_PRODUCTS, SUMMED_AREA_STACK.")));

%!error <^sympack: Exactly one input arguments required\.$> sympack ()
%!error <^sympack: Exactly one input arguments required\.$> sympack (1, 2)
%!error <^sympack: Exactly one input arguments required\.$> [a, b] = sympack ()
%!error <^sympack: Too many output arguments\.$> [a, b] = sympack (1)
%!error <^sympack: sorry class not supported!$> sympack (int8 (1))
%!error <^sympack: sorry class not supported!$> sympack (uint8 ([1 2; 3 4]))
%!error <^sympack: sorry class not supported!$> sympack (true)
%!error <^sympack: sorry class not supported!$> sympack ("ab")
%!error <^sympack: sorry class not supported!$> sympack ({1})
%!error <^sympack: sorry class not supported!$> sympack (struct ("a", 1))
%!error <^sympack: sorry class not supported!$> sympack (sparse (eye (3)))
%!error <^sympack: Input must not have more rows than columns\.$> sympack ([1; 2])
%!error <^sympack: Input must not have more rows than columns\.$> sympack (zeros (3, 2))
%!error <^sympack: Input is too large\.$> sympack (zeros (1, 50000))
%!error <^sympack: Input is too large\.$> sympack (zeros (0, 2^31))
%!error <^sympack: Input is too large\.$> sympack (zeros (2^31, 0))
