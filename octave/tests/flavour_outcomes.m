function flavour_outcomes (outfile, plugins)
  % Runs one table of calls of the plug-ins on the path and saves, for each,
  % what a user meets: the result's class, size and bytes, or the error's
  % message and identifier, and any printed text. Run once per flavour, each
  % in its own process; compare_flavours.m compares the two files. The
  % inputs are made from fixed seeds, so both processes see the same ones.
  % PLUGINS, the build's plug-ins (comma-separated), must each have calls
  % in the table, and the table no others.
  calls = table_of_calls ();
  names = called (calls);
  if (nargin > 1)
    expect_table_covers (names, plugins, "octave/tests/flavour_outcomes.m");
  end
  % What help shows of each function.
  for k = 1:numel (names)
    calls{end+1, 1} = sprintf ("out = get_help_text ('%s');", names{k});
  end
  outcomes = struct ("call", calls, "class", "", "size", [], "bytes", uint8 ([]), ...
                     "message", "", "identifier", "", "printed", "");
  for k = 1:numel (calls)
    outcomes(k) = run_call (outcomes(k));
  end
  save ("-binary", outfile, "outcomes");
  printf ("flavour_outcomes: %d calls in %s\n", numel (calls), outfile);
end

function o = run_call (o)
  try
    [o.printed, out] = evalc_call (o.call);
    o.class = class (out);
    o.size = size (out);
    if (isnumeric (out) || islogical (out) || ischar (out))
      o.bytes = typecast (out(:), "uint8");
    end
  catch err
    o.message = err.message;
    o.identifier = err.identifier;
  end
end

function [printed, out] = evalc_call (call)
  % The inputs every call may use.
  [A, B, C, v, X, Y] = inputs ();
  printed = evalc (call);
end

function [A, B, C, v, X, Y] = inputs ()
  % Full-mantissa values of mixed magnitude and sign, with the IEEE specials.
  randn ("state", 7);
  rand ("state", 7);
  A = randn (6) .* 10 .^ randi ([-30 30], 6);
  A([2 9 20]) = [-0, Inf, NaN];
  B = randn (3, 7) .* 10 .^ randi ([-5 5], 3, 7);
  C = randn (2, 3, 4, 2);
  v = randn (1, 21) .* 10 .^ randi ([-8 8], 1, 21);
  X = randn (9, 11, 3) .* 10 .^ randi ([-3 3], 9, 11, 3);
  X([5 40 77]) = [-Inf, NaN, -0];
  Y = rand (1100, 1000, 2);  % large enough for the workers' threads
end

function calls = table_of_calls ()
  classes = {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
  calls = cell (0, 1);
  for k = 1:numel (classes)
    c = classes{k};
    calls = [calls; {
      sprintf("out = sympack (cast (A * 100, '%s'));", c)
      sprintf("out = sympack (cast (B, '%s'));", c)
      sprintf("out = sympack (cast (B.', '%s'));", c)
      sprintf("out = sympack (zeros (0, 4, '%s'));", c)
      sprintf("out = sympack (cast (C, '%s'));", c)
      sprintf("out = symunpack (cast (v * 1e3, '%s'), cast (6, '%s'));", c, c)
      sprintf("out = symunpack (cast (v, '%s'), cast (4, '%s'));", c, c)
      sprintf("out = summed_area_stack (cast (X, '%s'));", c)
      sprintf("out = channel_products (cast (X, '%s'));", c)}];
  end
  calls = [calls; {
    % other classes and kinds of value
    "out = sympack (A > 0);"
    "out = sympack ('abc');"
    "out = sympack ({1});"
    "out = sympack (struct ('a', 1));"
    "out = sympack (@sin);"
    "out = sympack (sparse (A));"
    "out = sympack (A + 1i * A);"
    "out = sympack (single (A) + 1i);"
    "out = sympack (1:5);"
    "out = sympack (eye (4));"
    "out = sympack (7);"
    "out = sympack ([]);"
    "out = sympack (zeros (3, 0));"
    "out = symunpack (v, int8 (6));"
    "out = symunpack (v, single (6.7));"
    "out = symunpack (v, -1);"
    "out = symunpack (v, [3 4]);"
    "out = symunpack (v, zeros (0, 1));"
    "out = symunpack (v, 'a');"
    "out = symunpack (v, true);"
    "out = symunpack (v, {3});"
    "out = symunpack (v, 7);"
    "out = symunpack (v, 1e10);"
    "out = symunpack (v, NaN);"
    "out = symunpack (v(1:10), 4);"
    "out = symunpack (v(1:10)', 3);"
    "out = symunpack (reshape (1:6, 1, 1, 6), 3);"
    "out = symunpack (A, 3);"
    "out = symunpack ({1}, 3);"
    "out = symunpack (sparse (v), 3);"
    "out = symunpack (v + 2i, 3);"
    "out = symunpack ([], 0);"
    "out = symunpack (1:3, 2);"
    "out = summed_area_stack (X + 1i);"
    "out = summed_area_stack (sparse (A));"
    "out = summed_area_stack (Y);"
    "out = summed_area_stack (C);"
    "out = summed_area_stack (zeros (0, 5));"
    "out = summed_area_stack (zeros (4, 0, 3));"
    "out = summed_area_stack (zeros (0, 0));"
    "out = summed_area_stack (1:4);"
    "out = summed_area_stack (true (3));"
    "out = channel_products (X + 1i);"
    "out = channel_products (sparse (A));"
    "out = channel_products (Y);"
    "out = channel_products (C);"
    "out = channel_products (zeros (0, 5, 3));"
    "out = channel_products (zeros (2, 2, 0));"
    "out = channel_products (ones (2, 2, 2, 0));"
    "out = channel_products (1:4);"
    % counts, in the order they are tested
    "out = sympack ();"
    "out = sympack (A, A);"
    "[out, extra] = sympack (A);"
    "out = symunpack (v);"
    "[out, extra] = symunpack (v, 6);"
    "[out, extra, more] = symunpack (v, 6);"
    "out = summed_area_stack ();"
    "[out, extra] = summed_area_stack (X);"
    "out = channel_products (X, X);"
    "[out, extra] = channel_products (X);"
    "sympack (A); out = ans;"
    % a second output: dropped by ~, refused wherever it would be stored
    "[out, ~] = symunpack (v, 6);"
    "c = cell (1, 2); [c{:}] = symunpack (v, 6); out = c;"
    "s = struct ('a', {1, 2}); [s.a] = symunpack (v, 6); out = s;"
    "[out, extra] = cellfun (@symunpack, {v}, {6}, 'UniformOutput', false);"
    "[out, ~] = cellfun (@symunpack, {v}, {6}, 'UniformOutput', false);"
    "[out, ~] = pass_outputs_on (@symunpack, v, 6);"
    "out = pass_outputs_on (@symunpack, v, 6);"
    % values Octave does not keep as one block: ranges, complex and diagonal
    % matrices, read whole or in part
    "out = symunpack (-0:0.1:3, 7);"
    "out = symunpack (5:-0.3:-20, 9);"
    "out = symunpack (1:2e8, 3);"
    "out = symunpack (single (v) + 1i, 4);"
    "out = symunpack (eye (6), 3);"
    "out = sympack (eye (4) * 2.5);"
    "out = sympack ((1:12) * 0.1);"
    "out = summed_area_stack (eye (5) * 3);"
    "out = summed_area_stack (0.5:0.25:9);"
    "out = channel_products (-2:0.5:7);"
    "out = channel_products (eye (3) + 0i);"
    % sizes the 32-bit interface refuses, and outputs too large to allocate
    "out = sympack (zeros (0, 2^31));"
    "out = summed_area_stack (zeros (0, 2^31));"
    "out = channel_products (zeros (2^31, 0, 3));"
    "out = symunpack (v, 46341);"
    "out = sympack (zeros (0, 46340));"
    "out = summed_area_stack (zeros (0, 40000, 20000));"
    "out = channel_products (zeros (1, 1100, 1000));"
    "out = channel_products (1:3e8);"}];
end

function names = called (calls)
  % The plug-ins the calls are of: the functions results are assigned from
  % and the handles passed on, but for Octave's own functions (cellfun) and
  % this folder's (pass_outputs_on).
  names = regexp (calls, "= *([a-z][a-z0-9_]*) \\(|@([a-z][a-z0-9_]*)", "tokens");
  names = unique ([[names{:}]{:}]);
  names = names(cellfun (@(name) ! any (exist (name) == [2 5]), names));
end
