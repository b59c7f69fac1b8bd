## symunpack as an Octave user sees it.

%!shared warning_line
%! warning_line = " Error ALL Dimension should be used for symunpack ! \n";

%!function A = unpacked_reference (v, n)
%!  A = zeros (n, n, class (v));
%!  k = 0;
%!  for i = 1:n
%!    for j = i:n
%!      k++;
%!      A(i, j) = v(k);
%!      A(j, i) = v(k);
%!    end
%!  end
%!endfunction

%!test <every accepted class, against the packed walk, with no warning>
%! classes = {"double", "single", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
%! for k = 1:numel (classes)
%!   cls = classes{k};
%!   if (isfloat (zeros (1, cls)))
%!     v = cast ((rand (15, 1) - 0.5) .* 10 .^ randi ([-6 6], 15, 1), cls);
%!   else
%!     lo = double (intmin (cls));
%!     hi = double (intmax (cls));
%!     v = cast (fix (lo + (hi - lo) * rand (15, 1)), cls);
%!   end
%!   printed = evalc ("A = symunpack (v, cast (5, cls));");
%!   assert (printed, "");
%!   assert_same_bits (A, unpacked_reference (v, 5));
%! end

%!test <column, row and matrix of the same six values>
%! p = [1 2 3 4 5 6];
%! expected = [1 2 3; 2 4 5; 3 5 6];
%! for shape = {p(:), p, reshape(p, 2, 3)}
%!   printed = evalc ("A = symunpack (shape{1}, 3);");
%!   assert (printed, "");
%!   assert (A, expected);
%! end

%!test <values come through unchanged: negative zero, NaN payloads>
%! payload = typecast (uint64 (0x7FF8000000000123), "double");
%! A = symunpack ([-0; payload; Inf], 2);
%! assert_same_bits (A, [-0 payload; payload Inf]);

%!test <the order is read in its own class and truncated toward zero>
%! v = (1:10)';
%! assert (symunpack (v, 2.9), [1 2; 2 3]);
%! assert (size (symunpack (v(1:0), -0.5)), [0 0]);
%! assert (symunpack (int16 (v(1:6)), 3), int16 ([1 2 3; 2 4 5; 3 5 6]));
%! assert (symunpack (v(1:6), int8 (3)), [1 2 3; 2 4 5; 3 5 6]);
%! assert (symunpack (v(1:6), uint64 (2^32 + 3)), [1 2 3; 2 4 5; 3 5 6]);
%! assert (symunpack (v(1:6), complex (3, 1)), [1 2 3; 2 4 5; 3 5 6]);

%!test <the length warning is printed once, and the result still returned>
%! printed = evalc ("A = symunpack ((1:7)', 3);");
%! assert (printed, warning_line);
%! assert (A, [1 2 3; 2 4 5; 3 5 6]);
%! printed = evalc ("A = symunpack (1:4, 2);");
%! assert (printed, warning_line);
%! assert (A, [1 2; 2 3]);

%!test <order 0: an empty result of the vector's class>
%! printed = evalc ("A = symunpack (single (5), 0);");
%! assert (printed, warning_line);
%! assert_same_bits (A, zeros (0, 0, "single"));
%! for v = {zeros(0, 0), zeros(0, 1), zeros(1, 0)}
%!   printed = evalc ("A = symunpack (v{1}, 0);");
%!   assert (printed, "");
%!   assert (size (A), [0 0]);
%! end
%! assert (evalc ("symunpack (7, 1);"), "");

%!test <sympack then symunpack: diagonal back, off-diagonal still weighted>
%! A = [4 2 1; 2 5 3; 1 3 6];
%! B = symunpack (sympack (A), 3);
%! assert (diag (B), diag (A));
%! assert (B - diag (diag (B)), (A - diag (diag (A))) * 1.4142);
%! assert (B, B');

%!test <a complex vector gives a real result from its real part>
%! A = symunpack (complex ([1; 2; 3], [4; 5; 6]), 2);
%! assert (isreal (A));
%! assert (A, [1 2; 2 3]);

%!test <no output requested: the result is ans>
%! symunpack ([1; 2; 3], 2);
%! assert (ans, [1 2; 2 3]);

%!test <two outputs may be requested; only the first is set>
%! A = zeros (0);
%! try
%!   [A, B] = symunpack ([1; 2; 3], 2);
%! catch err
%!   assert (err.message, "element number 2 undefined in return list");
%! end
%! assert (! exist ("B", "var"));
%! [A, ~] = symunpack ([1; 2; 3], 2);
%! assert (A, [1 2; 2 3]);

%!test <help text>
%! text = evalc ("help symunpack");
%! assert (! isempty (strfind (text, "A = SYMUNPACK(V, N)")));
%! assert (! isempty (strfind (text, "See also SYMPACK, CHANNEL_PRODUCTS, SUMMED_AREA_STACK.")));

%!error <^symunpack: Exactly two input arguments required\.$> symunpack ()
%!error <^symunpack: Exactly two input arguments required\.$> symunpack ([1; 2; 3])
%!error <^symunpack: Exactly two input arguments required\.$> symunpack (1, 2, 3)
%!error <^symunpack: Exactly two input arguments required\.$> [a, b, c] = symunpack (1)
%!error <^symunpack: Too many output arguments\.$> [a, b, c] = symunpack (1, 1)
%!error <^symunpack: sorry class not supported!$> symunpack (int8 ([1 2 3]), 2)
%!error <^symunpack: sorry class not supported!$> symunpack (uint8 ([1 2 3]), 2)
%!error <^symunpack: sorry class not supported!$> symunpack ([true true true], 2)
%!error <^symunpack: sorry class not supported!$> symunpack (sparse ([1 2 3]), 2)
%!error <^symunpack: Order must be a numeric scalar\.$> symunpack ([1 2 3], [])
%!error <^symunpack: Order must be a numeric scalar\.$> symunpack ([1 2 3], "2")
%!error <^symunpack: Order must be a numeric scalar\.$> symunpack ([1 2 3], true)
%!error <^symunpack: Order must be a numeric scalar\.$> symunpack ([1 2 3], {2})
%!error <^symunpack: Order must be a numeric scalar\.$> symunpack ([1 2 3], sparse (2))
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], -1)
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], NaN)
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], Inf)
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], uint32 (2^31))
%!error <^symunpack: Input is too large\.$> symunpack ([1 2 3], 46341)
%!error <^symunpack: Packed vector is too short for the order\.$> symunpack ([1 2], 2)
%!error <^symunpack: Packed vector is too short for the order\.$> symunpack (zeros (0, 1), 1)
