% host_comparison.m: each plug-in, in both of its Octave flavours, against
% what an Octave user would write instead, in one run: the native functions
% (<name>.oct, whose results Octave adopts as they are) and the MEX files
% (<name>.mex, whose results Octave copies once more on return), on large
% inputs (medians of repeated calls) and on small ones (best of loops).
% summed_area_stack is also set against the image package's integralImage
% (Debian's octave-image), when that package is installed.
%
%   octave-cli --path build-octave/octave/oct bench/host_comparison.m
%
% The MEX files are taken from build-octave/octave/mex beside the native
% ones, or from the folder HOST_COMPARISON_MEX names, and called through
% copies named <name>_mex: one name cannot reach both flavours. A flavour
% that is not built is left out. Each row names the fastest of the plain
% Octave ways measured; all are listed after the table. The goals at the end
% are the ones bench/README.md states.

1;  % a script, not a function file

function S = summed_area_assigned (X)
  [h, w, c] = size (X);
  S = zeros (h + 1, w + 1, c);
  S(2:end, 2:end, :) = cumsum (cumsum (X, 1), 2);
end

function S = summed_area_joined (X)
  [h, w, c] = size (X);
  S = [zeros(1, w + 1, c); zeros(h, 1, c), cumsum(cumsum (X, 1), 2)];
end

function S = summed_area_padded_first (X)
  [h, w, c] = size (X);
  S = cumsum (cumsum ([zeros(1, w + 1, c); zeros(h, 1, c), X], 1), 2);
end

function P = channel_products_loop (X)
  [h, w, c] = size (X);
  P = zeros (h, w, c * (c + 1) / 2);
  p = 0;
  for a = 1:c
    for b = a:c
      p++;
      P(:, :, p) = X(:, :, a) .* X(:, :, b);
    end
  end
end

function P = channel_products_indexed (X)
  c = size (X, 3);
  [b, a] = find (triu (true (c)).');  % pairs (a, b), a <= b, in packed order
  P = X(:, :, a) .* X(:, :, b);
end

function v = sympack_octave (A)
  % The upper triangle row by row is the lower one of A.' column by column.
  n = columns (A);
  lower = tril (true (n));
  weight = repmat (1.4142, n);
  weight(1:n+1:end) = 1;
  At = A.';
  v = At(lower) .* weight(lower);
end

function A = symunpack_octave (v, n)
  A = zeros (n, class (v));
  A(tril (true (n))) = v(1:n*(n+1)/2);
  A = A + tril (A, -1).';
end

function t = median_time (f, reps)
  f ();  % warm-up: first-call loading is not what is compared
  times = zeros (1, reps);
  for r = 1:reps
    tic;
    f ();
    times(r) = toc;
  end
  t = median (times);
end

function X = case_input (label, inputs, A, v)
  switch (label)
    case "1000x1000"
      X = A;
    case "500500x1"
      X = v;
    otherwise
      X = inputs.(["x" label]);
  end
end

function mex_names = load_mex_flavour (names)
  % Copies of the MEX files under names of their own, on the path; empty
  % where a MEX file is not there.
  folder = getenv ("HOST_COMPARISON_MEX");
  if (isempty (folder))
    folder = fullfile (fileparts (fileparts (which ("sympack"))), "mex");
  end
  copies = tempname ();
  mkdir (copies);
  addpath (copies);
  mex_names = cell (size (names));
  for k = 1:numel (names)
    built = fullfile (folder, [names{k} ".mex"]);
    if (exist (built, "file"))
      mex_names{k} = [names{k} "_mex"];
      copyfile (built, fullfile (copies, [mex_names{k} ".mex"]));
    end
  end
end

function text = time_text (t)
  if (isnan (t))
    text = sprintf ("%11s", "-");
  else
    text = sprintf ("%8.2f ms", 1e3 * t);
  end
end

function text = ratio_text (t, t_plugin)
  if (isnan (t))
    text = sprintf ("%7s", "-");
  else
    text = sprintf ("%6.1fx", t / t_plugin);
  end
end

names = {"sympack", "symunpack", "summed_area_stack", "channel_products"};
mex_names = load_mex_flavour (names);
mex_of = @(name) mex_names{strcmp (names, name)};

rand ("state", 1);
reps = 9;
inputs = struct ();
inputs.x480x640x3 = rand (480, 640, 3);
inputs.x1080x1920x3 = rand (1080, 1920, 3);
inputs.x1080x1920x7 = rand (1080, 1920, 7);
inputs.x1024x1024x5 = rand (1024, 1024, 5);
inputs.x2000x3000x4 = rand (2000, 3000, 4);
inputs.x4000x6000x1 = rand (4000, 6000);
A = rand (1000);
A = A + A.';
v = rand (500500, 1);

have_image = false;
try
  pkg load image
  have_image = exist ("integralImage") == 2;
catch
end

% function, input, {way, form} for each plain Octave way
table_ways = {"zeros, then cumsum into it", @summed_area_assigned
              "cumsum, then joined to zeros", @summed_area_joined
              "joined to zeros, then cumsum", @summed_area_padded_first};
product_ways = {"loop over the pairs", @channel_products_loop
                "pairs indexed at once", @channel_products_indexed};
cases = {"summed_area_stack", "480x640x3",   table_ways
         "summed_area_stack", "1080x1920x3", table_ways
         "summed_area_stack", "2000x3000x4", table_ways
         "summed_area_stack", "4000x6000x1", table_ways
         "channel_products",  "480x640x3",   product_ways
         "channel_products",  "1024x1024x5", product_ways
         "channel_products",  "1080x1920x3", product_ways
         "channel_products",  "1080x1920x7", product_ways
         "sympack",           "1000x1000",   {"tril indexing of A.'", @sympack_octave}
         "symunpack",         "500500x1",    {"tril assignment", @(v) symunpack_octave (v, 1000)}};

printf ("%-18s %-12s %11s %11s %11s %7s %7s %13s %7s  %s\n", "function", "input", "native", "MEX", ...
        "Octave", "ratio", "MEX", "integralImage", "ratio", "fastest plain Octave way");
skipped = {};
details = {};
large = struct ("name", {}, "label", {}, "plain", {}, "mex", {});
for k = 1:rows (cases)
  [name, label, ways] = cases{k, :};
  if (exist (name) != 3)
    skipped{end+1} = name;
    continue;
  end
  X = case_input (label, inputs, A, v);
  if (strcmp (name, "symunpack"))
    plugin = @() symunpack (X, 1000);
    mex_call = @() feval (mex_of (name), X, 1000);
  else
    plugin = @() feval (name, X);
    mex_call = @() feval (mex_of (name), X);
  end
  expected = plugin ();
  t_plugin = median_time (plugin, reps);
  t_mex = NaN;
  if (! isempty (mex_of (name)))
    if (! isequal (mex_call (), expected))
      error ("host_comparison: the two flavours of %s differ at %s", name, label);
    end
    t_mex = median_time (mex_call, reps);
  end
  t_ways = zeros (1, rows (ways));
  for j = 1:rows (ways)
    difference = max (abs (expected(:) - ways{j, 2} (X)(:)));
    t_ways(j) = median_time (@() ways{j, 2} (X), reps);
    details(end+1, :) = {name, label, ways{j, 1}, t_ways(j), difference};
  end
  [t_octave, fastest] = min (t_ways);
  t_integral = NaN;
  if (have_image && strcmp (name, "summed_area_stack"))
    difference = max (abs (expected(:) - integralImage (X)(:)));
    t_integral = median_time (@() integralImage (X), reps);
    details(end+1, :) = {name, label, "integralImage (image package)", t_integral, difference};
  end
  printf ("%-18s %-12s %s %s %s %s %s %s %s  %s\n", name, label, time_text (t_plugin), time_text (t_mex), ...
          time_text (t_octave), ratio_text (t_octave, t_plugin), ratio_text (t_mex, t_plugin), ...
          time_text (t_integral), ratio_text (t_integral, t_plugin), ways{fastest, 1});
  large(end+1) = struct ("name", name, "label", label, "plain", t_octave / t_plugin, "mex", t_mex / t_plugin);
end
printf ("ratio: the fastest plain way's time over the native plug-in's; MEX: the MEX flavour's over it\n\n");
printf ("%-18s %-12s %-32s %11s %12s\n", "function", "input", "way", "time", "difference");
for k = 1:rows (details)
  printf ("%-18s %-12s %-32s %8.2f ms %12.3g\n", details{k, 1:3}, 1e3 * details{k, 4}, details{k, 5});
end
printf ("difference: largest |plug-in - way|\n");
if (! isempty (skipped))
  printf ("not built, left out: %s\n", strjoin (unique (skipped), ", "));
end
if (! have_image)
  printf ("no image package: integralImage left out\n");
end
printf ("%d cores; Octave %s\n", nproc (), version ());

% ---------------------------------------------------------------------------
% Small calls: both threaded plug-ins, in both flavours, from a single pixel
% to full HD against the fastest plain-Octave form of each (every form is
% timed, after checking that all give the same values; padarray only with
% the image package), and sympack on 16x16 as the floor of any call; then
% sympack and symunpack of several sizes in both flavours. tic and toc
% cannot time a call of a few microseconds, so each call is timed in a
% loop, best of 7 loops; the forms are written out in the loop as a user
% would, so no function call is counted against them.

function t = small_call_time (code, X)
  loop = @(n) sprintf ("for i_ = 1:%d, %s end", n, code);
  eval (loop (1));  % warm-up
  n = 1;
  while (true)
    tic;
    eval (loop (n));
    elapsed = toc;
    if (elapsed >= 0.01 || n >= 1e5)
      break;
    end
    n = min (1e5, ceil (n * min (100, 0.012 / max (elapsed, 1e-6))));
  end
  t = inf;
  for r = 1:7
    tic;
    eval (loop (n));
    t = min (t, toc);
  end
  t /= n;
end

function Y = small_call_result (code, X)
  eval (code);
end

function goals = small_calls_table (mex_of)
  sizes = [1 1 1; 8 8 1; 16 16 3; 64 64 3; 128 128 3; 256 256 3; 512 512 3; 480 640 3; 1080 1920 3];
  table_forms = {
    "concatenated", "[h, w, c] = size (X); Y = [zeros(1, w + 1, c); zeros(h, 1, c), cumsum(cumsum (X, 1), 2)];"
    "assigned",     ["[h, w, c] = size (X); Y = zeros (h + 1, w + 1, c); " ...
                     "Y(2:end, 2:end, :) = cumsum (cumsum (X, 1), 2);"]
    "padded first", ["[h, w, c] = size (X); Y = zeros (h + 1, w + 1, c); " ...
                     "Y(2:end, 2:end, :) = X; Y = cumsum (cumsum (Y, 1), 2);"]
  };
  if (! isempty (pkg ("list", "image")))
    pkg load image
    table_forms(end+1, :) = {"padarray", "Y = padarray (cumsum (cumsum (X, 1), 2), [1 1], 0, 'pre');"};
  end
  % pairs (1,1), (1,2), ..., (C,C): tril's column-major order
  product_forms = {
    "loop",     ["[h, w, c] = size (X); Y = zeros (h, w, c * (c + 1) / 2); p = 0; " ...
                 "for a = 1:c, for b = a:c, p++; Y(:, :, p) = X(:, :, a) .* X(:, :, b); end, end"]
    "indexed",  "[h, w, c] = size (X); [b, a] = find (tril (true (c))); Y = X(:, :, a) .* X(:, :, b);"
    "reshaped", ["[h, w, c] = size (X); [b, a] = find (tril (true (c))); Z = reshape (X, [], c); " ...
                 "Y = reshape (Z(:, a) .* Z(:, b), h, w, []);"]
  };
  plugins = {"summed_area_stack", table_forms; "channel_products", product_forms};

  rand ("state", 2);
  goals = struct ("never_slower", true, "floor_ratio", NaN, "matrix_vs_mex", Inf);
  floor_us = NaN;
  if (exist ("sympack") == 3)
    A = rand (16);
    floor_us = 1e6 * small_call_time ("Y = sympack (X);", A + A.');
  end
  printf ("\nsmall calls, us per call (best of 7 loops); native sympack 16x16: %.1f us\n", floor_us);
  for k = 1:rows (plugins)
    [name, forms] = plugins{k, :};
    if (exist (name) != 3)
      printf ("%s not built, left out\n", name);
      continue;
    end
    printf ("\n%-12s %10s %10s", "input", name, "MEX");
    printf (" %13s", forms{:, 1});
    printf (" %9s %9s %10s\n", "ratio", "/sympack", "difference");
    for s = 1:rows (sizes)
      X = rand (sizes(s, :));
      label = sprintf ("%dx%dx%d", sizes(s, :));
      % every form must give the same values before any is timed
      expected = small_call_result (forms{1, 2}, X);
      for f = 2:rows (forms)
        if (! isequal (small_call_result (forms{f, 2}, X), expected))
          error ("host_comparison: the %s form of %s differs at %s", forms{f, 1}, name, label);
        end
      end
      difference = max (abs (feval (name, X)(:) - expected(:)));
      t_plugin = 1e6 * small_call_time (sprintf ("Y = %s (X);", name), X);
      t_mex = NaN;
      if (! isempty (mex_of (name)))
        t_mex = 1e6 * small_call_time (sprintf ("Y = %s (X);", mex_of (name)), X);
      end
      t_forms = zeros (1, rows (forms));
      for f = 1:rows (forms)
        t_forms(f) = 1e6 * small_call_time (forms{f, 2}, X);
      end
      printf ("%-12s %10.1f %10.1f", label, t_plugin, t_mex);
      printf (" %13.1f", t_forms);
      printf (" %8.2fx %8.1fx %10.3g\n", min (t_forms) / t_plugin, t_plugin / floor_us, difference);
      goals.never_slower &= min (t_forms) >= t_plugin;
      if (isequal (sizes(s, :), [16 16 3]))
        goals.floor_ratio = max (goals.floor_ratio, t_plugin / floor_us);
      end
    end
  end
  printf ("ratio: the fastest form's time over the native plug-in's; /sympack: its time over sympack 16x16's\n");

  % The matrix plug-ins in both flavours.
  printf ("\n%-10s %-10s %10s %10s %9s\n", "function", "order", "native", "MEX", "MEX/native");
  for n = [1 4 16 64 256 1000 2000]
    A = rand (n);
    A += A.';
    packed = sympack (A);
    calls = {"sympack", "Y = %s (X);", A; "symunpack", sprintf("Y = %%s (X, %d);", n), packed};
    for c = 1:rows (calls)
      [name, form, X] = calls{c, :};
      if (exist (name) != 3 || isempty (mex_of (name)))
        continue;
      end
      % in turn, best of three each: the two differ by less than a machine's drift
      t_native = inf;
      t_mex = inf;
      for round = 1:3
        t_native = min (t_native, 1e6 * small_call_time (sprintf (form, name), X));
        t_mex = min (t_mex, 1e6 * small_call_time (sprintf (form, mex_of (name)), X));
      end
      printf ("%-10s %-10d %7.1f us %7.1f us %8.2fx\n", name, n, t_native, t_mex, t_mex / t_native);
      goals.matrix_vs_mex = min (goals.matrix_vs_mex, t_mex / t_native);
    end
  end
end

small = small_calls_table (mex_of);

% The goals bench/README.md states, as ratios of this run.
function verdict (text, met)
  words = {"missed", "met"};
  printf ("  %-74s %s\n", text, words{met + 1});
end
function r = ratio_of (large, name, label)
  r = NaN;
  for k = 1:numel (large)
    if (strcmp (large(k).name, name) && strcmp (large(k).label, label))
      r = large(k).plain;
    end
  end
end
printf ("\ngoals (ratios of this run):\n");
for label = {"1024x1024x5", "1080x1920x3"}
  r = ratio_of (large, "channel_products", label{1});
  verdict (sprintf ("channel_products %s at least 4x the fastest plain way: %.1fx", label{1}, r), r >= 4);
end
r = ratio_of (large, "channel_products", "1080x1920x7");
verdict (sprintf ("channel_products 1080x1920x7 at least 2x the fastest plain way: %.1fx", r), r >= 2);
for label = {"1080x1920x3", "2000x3000x4", "4000x6000x1"}
  r = ratio_of (large, "summed_area_stack", label{1});
  verdict (sprintf ("summed_area_stack %s at least 3x the fastest plain way: %.1fx", label{1}, r), r >= 3);
end
verdict ("no small call slower than the fastest plain form", small.never_slower);
verdict (sprintf ("16x16x3 at most twice sympack 16x16: %.2fx", small.floor_ratio), small.floor_ratio <= 2);
verdict (sprintf ("sympack and symunpack no slower than their MEX flavour: worst %.2fx", small.matrix_vs_mex), ...
         small.matrix_vs_mex >= 1);
