% SYMUNPACK  Unpack a packed symmetric matrix: the full matrix, no rescaling.
%
%   A = SYMUNPACK(V, N)
%
%   Returns the symmetric N-by-N matrix whose upper triangle V holds in the
%   order SYMPACK writes, row by row from each diagonal entry:
%
%     A(1,1), A(1,2), ..., A(1,N), A(2,2), A(2,3), ..., A(N,N)
%
%   Each packed value is copied unchanged to A(i,j) and A(j,i). Nothing is
%   rescaled: the 1.4142 weight SYMPACK puts on off-diagonal entries stays.
%   V may have any shape; its first N*(N+1)/2 elements in linear order are
%   used and any further ones ignored.
%
%   V: double, single, int16, uint16, int32, uint32, int64 or uint64, real
%   (of a complex V only the real part is read). A has V's class.
%   N: numeric, of any class; only its first element is read, so
%   symunpack(V, [3 4]), symunpack(V, [3; 4]) and symunpack(V, 3*ones(3))
%   give 3-by-3 matrices and symunpack(V, [-1 3]) gives "Order must not be
%   negative.". A floating N is truncated toward zero: 2.9 gives 2, and -0.5
%   gives 0, an empty result; NaN, -1 and below (-Inf) and 2^31 or more
%   (1e10, 2^31, Inf) are taken for negative. An integer N of 32 or 64 bits
%   gives its low 32 bits as a signed number: int64(2^32 + 3) is read as 3,
%   uint32(2^31) and intmax('uint64') as negative.
%
%   When one of V's first two dimensions is 1 and the other is not
%   N*(N+1)/2, the line
%     " Error ALL Dimension should be used for symunpack ! "
%   is printed once; this is only a warning and A is returned. Only those
%   two dimensions are looked at: reshape(1:6, 1, 1, 6) with N = 3 warns
%   though it holds exactly the 6 elements used, and so does a pixel's pair
%   products P(i,j,:) from CHANNEL_PRODUCTS unless squeezed,
%   symunpack(squeeze(P(i,j,:)), C). It is printed text, not a host
%   warning: warning('off', ...) does not silence it and lastwarn does not
%   report it. Pass exactly the elements used,
%   symunpack(V(1:N*(N+1)/2), N), to avoid it (in Octave, evalc also
%   captures it).
%
%   Errors: "Packed vector is too short for the order." (fewer than
%   N*(N+1)/2 elements), "Order must not be negative." (N read as negative,
%   as above), "Order must be a numeric scalar." (N empty, not numeric or
%   sparse), "Input is too large." (N^2 above 2^31 - 1; also, after the
%   checks of N, a dimension of V of 2^31 or more, which only an empty V can
%   have: symunpack(zeros(2^31, 0), 0) gets this), "sorry class not
%   supported!" (int8, uint8, logical, char, non-numeric and sparse V, in
%   either host), "Exactly two input arguments required.", "Too many output
%   arguments." (more than two requested).
%
%   A second output may be requested but is never set: [A, ~] = SYMUNPACK(V,
%   N) works. Octave would store the unset output as an undefined value, so
%   there a call that stores it fails with "Only the first output is set:
%   request it alone, or ignore the others with ~.": [A, B] = SYMUNPACK(V,
%   N), [C{1:2}] = SYMUNPACK(V, N), [S.a] = ... of a two-element struct S,
%   CELLFUN(@SYMUNPACK, ...) with two outputs, and a wrapper's
%   [VARARGOUT{1:NARGOUT}] = SYMUNPACK(...) called for two, even by [A, ~].
%   MATLAB reports an unset output itself.
%
%   Example:
%     A = symunpack([1; 2; 3; 4; 5; 6], 3)   % [1 2 3; 2 4 5; 3 5 6]
%     B = symunpack(sympack(A), 3)           % diagonal as A's, off-diagonal times 1.4142
%
%   See also SYMPACK, CHANNEL_PRODUCTS, SUMMED_AREA_STACK.

function varargout = symunpack(varargin)  %#ok<STOUT,INUSD>
% Runs only where the compiled function is missing: a MEX file (in Octave
% also an oct file) of the same name in this folder takes precedence.
mexplugins_missing(mfilename('fullpath'));
end

% Demos: "demo symunpack" in Octave shows them.

%!demo
%! ## Six packed values, row by row from each diagonal entry
%! A = symunpack ((1:6)', 3)
%! ## sympack's weight stays: the entries off the diagonal come back times 1.4142
%! B = symunpack (sympack (A), 3)

% Tests: "test symunpack" in Octave runs them (MATLAB reads them as comments).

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

%!test  # every accepted class, against the packed walk, with no warning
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

%!test  # column, row and matrix of the same six values
%! p = [1 2 3 4 5 6];
%! expected = [1 2 3; 2 4 5; 3 5 6];
%! for shape = {p(:), p, reshape(p, 2, 3)}
%!   printed = evalc ("A = symunpack (shape{1}, 3);");
%!   assert (printed, "");
%!   assert (A, expected);
%! end

%!test  # values come through unchanged: negative zero, NaN payloads
%! payload = typecast (uint64 (0x7FF8000000000123), "double");
%! A = symunpack ([-0; payload; Inf], 2);
%! assert_same_bits (A, [-0 payload; payload Inf]);

%!test  # the order is read in its own class and truncated toward zero
%! v = (1:10)';
%! assert (symunpack (v(1:3), 2.9), [1 2; 2 3]);
%! assert (size (symunpack (v(1:0), -0.5)), [0 0]);
%! assert (symunpack (int16 (v(1:6)), 3), int16 ([1 2 3; 2 4 5; 3 5 6]));
%! assert (symunpack (v(1:6), int8 (3)), [1 2 3; 2 4 5; 3 5 6]);
%! assert (symunpack (v(1:6), uint64 (2^32 + 3)), [1 2 3; 2 4 5; 3 5 6]);
%! assert (symunpack (v(1:6), complex (3, 1)), [1 2 3; 2 4 5; 3 5 6]);

%!test  # the length warning is printed once, and the result still returned
%! printed = evalc ("A = symunpack ((1:7)', 3);");
%! assert (printed, warning_line);
%! assert (A, [1 2 3; 2 4 5; 3 5 6]);
%! printed = evalc ("A = symunpack (1:4, 2);");
%! assert (printed, warning_line);
%! assert (A, [1 2; 2 3]);

%!test  # only the order's first element is read
%! for n = {[3 4], [3; 4], 3 * ones(3), int64(2^32 + 3)}
%!   assert (symunpack ((1:6)', n{1}), [1 2 3; 2 4 5; 3 5 6]);
%! end

%!test  # the length warning looks at the first two dimensions only
%! P = reshape (1:6, 1, 1, 6);
%! printed = evalc ("A = symunpack (P, 3);");
%! assert (printed, warning_line);
%! assert (A, [1 2 3; 2 4 5; 3 5 6]);
%! assert (evalc ("symunpack (squeeze (P), 3);"), "");

%!test  # the length warning is printed text, which warning ("off") leaves alone
%! state = warning ();
%! lastwarn ("");
%! unwind_protect
%!   warning ("off", "all");
%!   printed = evalc ("A = symunpack ((1:7)', 3);");
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect
%! assert (printed, warning_line);
%! assert (lastwarn (), "");
%! assert (evalc ("symunpack ((1:6)', 3);"), "");

%!test  # order 0: an empty result of the vector's class
%! printed = evalc ("A = symunpack (single (5), 0);");
%! assert (printed, warning_line);
%! assert_same_bits (A, zeros (0, 0, "single"));
%! for v = {zeros(0, 0), zeros(0, 1), zeros(1, 0)}
%!   printed = evalc ("A = symunpack (v{1}, 0);");
%!   assert (printed, "");
%!   assert (size (A), [0 0]);
%! end
%! assert (evalc ("symunpack (7, 1);"), "");

%!test  # sympack then symunpack: diagonal back, off-diagonal still weighted
%! A = [4 2 1; 2 5 3; 1 3 6];
%! B = symunpack (sympack (A), 3);
%! assert (diag (B), diag (A));
%! assert (B - diag (diag (B)), (A - diag (diag (A))) * 1.4142);
%! assert (B, B');

%!test  # a complex vector gives a real result from its real part
%! A = symunpack (complex ([1; 2; 3], [4; 5; 6]), 2);
%! assert (isreal (A));
%! assert (A, [1 2; 2 3]);

%!test  # no output requested: the result is ans
%! symunpack ([1; 2; 3], 2);
%! assert (ans, [1 2; 2 3]);

%!function varargout = pass_on (varargin)
%!  [varargout{1:nargout}] = symunpack (varargin{:});
%!endfunction

%!test  # two outputs may be requested; only the first is set, and never stored
%! [A, ~] = symunpack ([1; 2; 3], 2);
%! assert (A, [1 2; 2 3]);
%! ## Through cellfun too, where Octave 11 and later refuse a missing output
%! ## themselves.
%! try
%!   [A, ~] = cellfun (@symunpack, {(1:3)'}, {2}, "UniformOutput", false);
%!   assert (A, {[1 2; 2 3]});
%! catch err
%!   assert (err.message, "cellfun: function returned fewer than nargout values");
%! end
%! unset = "symunpack: Only the first output is set: request it alone, or ignore the others with ~.";
%! calls = {"[A, B] = symunpack ([1; 2; 3], 2);"
%!          "[C{1:2}] = symunpack ([1; 2; 3], 2);"
%!          "[S.a] = symunpack ([1; 2; 3], 2);"
%!          "[A, B] = cellfun (@symunpack, {(1:3)'}, {2}, 'UniformOutput', false);"
%!          "[A, ~] = pass_on ([1; 2; 3], 2);"};
%! for k = 1:numel (calls)
%!   [A, B, C, S] = deal ("A", "B", {"C1", "C2"}, struct ("a", {"S1", "S2"}));
%!   try
%!     eval (calls{k});
%!     error ("no error from %s", calls{k});
%!   catch err
%!     assert (err.message, unset);
%!   end
%!   assert ({A, B, C, {S.a}}, {"A", "B", {"C1", "C2"}, {"S1", "S2"}});
%! end

%!test  # help text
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
%!error <^symunpack: Input is too large\.$> symunpack (zeros (2^31, 0), 0)
%!error <^symunpack: Input is too large\.$> symunpack (zeros (2^31, 0), 1)
%!error <^symunpack: Input is too large\.$> symunpack (zeros (0, 2^31), 1)
%!error <^symunpack: Order must be a numeric scalar\.$> symunpack (zeros (0, 2^31), [])
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], [-1 3])
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], 2^31)
%!error <^symunpack: Order must not be negative\.$> symunpack ([1 2 3], intmax ("uint64"))
%!error <^symunpack: Packed vector is too short for the order\.$> symunpack ([1 2], 2)
%!error <^symunpack: Packed vector is too short for the order\.$> symunpack (zeros (0, 1), 1)
