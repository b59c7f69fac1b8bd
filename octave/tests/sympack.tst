## sympack as an Octave user sees it.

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

%!test <every accepted class, against the packed walk>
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

%!test <what the storage rule gives each class>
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

%!test <diagonal copied bit for bit, special values above it>
%! payload = typecast (uint64 (0x7FF8000000000123), "double");
%! v = sympack ([payload, Inf, -Inf; 5, -0, NaN; 6, 7, 8]);
%! assert_same_bits (v, [payload; Inf; -Inf; -0; NaN; 8]);

%!test <entries below the diagonal are never read>
%! A = [1 2 3; NaN 4 5; NaN NaN 6];
%! assert (sympack (A), sympack (triu (A) + triu (A, 1)'));

%!test <empty and degenerate shapes>
%! assert_same_bits (sympack (zeros (0, 0)), zeros (0, 1));
%! assert_same_bits (sympack (zeros (0, 3)), zeros (6, 1));
%! assert_same_bits (sympack (int32 (zeros (0, 2))), int32 (zeros (3, 1)));
%! assert (sympack ([1 2 5; 3 4 6]), [1; 2*1.4142; 4; 0; 0; 0]);
%! assert (sympack ([9 8 7 6]), [9; zeros(9, 1)]);

%!test <a complex input gives the packed real part>
%! A = complex ([1 2; 3 4], [5 6; 7 8]);
%! v = sympack (A);
%! assert (isreal (v));
%! assert (v, [1; 2*1.4142; 4]);

%!test <no output requested: the result is ans>
%! sympack ([2 3; 3 5]);
%! assert (ans, [2; 3*1.4142; 5]);

%!test <help text>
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
