% host_comparison.m: each plug-in against what an Octave user would write
% instead, on inputs of realistic size, in one run; medians of repeated
% calls. summed_area_stack is also set against the image package's
% integralImage (Debian's octave-image), when that package is installed.
%
%   octave-cli --path build-octave/octave examples/host_comparison.m
%
% Plug-ins that are not built are left out of the table, and so is
% integralImage without the image package. Each plug-in's row names the
% fastest of the plain Octave ways measured; all are listed after the table.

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

rand ("state", 1);
reps = 15;
image_small = rand (480, 640, 3);
image_large = rand (1080, 1920, 3);
stack = rand (1024, 1024, 5);
A = rand (1000);
A = A + A.';
v = rand (500500, 1);

have_image = false;
try
  pkg load image
  have_image = exist ("integralImage") == 2;
catch
end

% function, input, the plug-in call, {way, call} for each plain Octave way
cases = {
  "summed_area_stack", "480x640x3",   @() summed_area_stack (image_small), {
    "zeros, then cumsum into it", @() summed_area_assigned (image_small)
    "cumsum, then joined to zeros", @() summed_area_joined (image_small)
    "joined to zeros, then cumsum", @() summed_area_padded_first (image_small)}
  "summed_area_stack", "1080x1920x3", @() summed_area_stack (image_large), {
    "zeros, then cumsum into it", @() summed_area_assigned (image_large)
    "cumsum, then joined to zeros", @() summed_area_joined (image_large)
    "joined to zeros, then cumsum", @() summed_area_padded_first (image_large)}
  "channel_products",  "480x640x3",   @() channel_products (image_small), {
    "loop over the pairs", @() channel_products_loop (image_small)
    "pairs indexed at once", @() channel_products_indexed (image_small)}
  "channel_products",  "1024x1024x5", @() channel_products (stack), {
    "loop over the pairs", @() channel_products_loop (stack)
    "pairs indexed at once", @() channel_products_indexed (stack)}
  "sympack",           "1000x1000",   @() sympack (A), {
    "tril indexing of A.'", @() sympack_octave (A)}
  "symunpack",         "500500x1",    @() symunpack (v, 1000), {
    "tril assignment", @() symunpack_octave (v, 1000)}
};
% The image package's own summed-area tables, for the same inputs.
integral = {"480x640x3", @() integralImage (image_small); "1080x1920x3", @() integralImage (image_large)};

printf ("%-18s %-12s %11s %11s %7s %13s %7s  %s\n", "function", "input", "plug-in", "Octave", "ratio", ...
        "integralImage", "ratio", "fastest plain Octave way");
skipped = {};
details = {};
for k = 1:rows (cases)
  [name, label, plugin, ways] = cases{k, :};
  if (exist (name) != 3)
    skipped{end+1} = name;
    continue;
  end
  expected = plugin ();
  t_plugin = median_time (plugin, reps);
  t_ways = zeros (1, rows (ways));
  for j = 1:rows (ways)
    difference = max (abs (expected(:) - ways{j, 2} ()(:)));
    t_ways(j) = median_time (ways{j, 2}, reps);
    details(end+1, :) = {name, label, ways{j, 1}, t_ways(j), difference};
  end
  [t_octave, fastest] = min (t_ways);
  integral_text = sprintf ("%13s %7s", "", "");
  at = find (strcmp (integral(:, 1), label));
  if (have_image && strcmp (name, "summed_area_stack") && ! isempty (at))
    difference = max (abs (expected(:) - integral{at, 2} ()(:)));
    t_integral = median_time (integral{at, 2}, reps);
    details(end+1, :) = {name, label, "integralImage (image package)", t_integral, difference};
    integral_text = sprintf ("%10.2f ms %6.1fx", 1e3 * t_integral, t_integral / t_plugin);
  end
  printf ("%-18s %-12s %8.2f ms %8.2f ms %6.1fx %s  %s\n", name, label, 1e3 * t_plugin, ...
          1e3 * t_octave, t_octave / t_plugin, integral_text, ways{fastest, 1});
end
printf ("ratio: the other's time over the plug-in's\n\n");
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
% Small calls: both threaded plug-ins from a single pixel to full HD against
% the fastest plain-Octave form of each (every form is timed, after checking
% that all give the same values; padarray only with the image package), and
% sympack on 16x16 as the floor of any call. tic and toc cannot time a call of a few microseconds, so each call
% is timed in a loop, best of 7 loops; the forms are written out in the
% loop as a user would, so no function call is counted against them.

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

function small_calls_table ()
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
  floor_us = NaN;
  if (exist ("sympack") == 3)
    A = rand (16);
    floor_us = 1e6 * small_call_time ("Y = sympack (X);", A + A.');
  end
  printf ("\nsmall calls, us per call (best of 7 loops); sympack 16x16: %.1f us\n", floor_us);
  for k = 1:rows (plugins)
    [name, forms] = plugins{k, :};
    if (exist (name) != 3)
      printf ("%s not built, left out\n", name);
      continue;
    end
    printf ("\n%-12s %10s", "input", name);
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
      t_forms = zeros (1, rows (forms));
      for f = 1:rows (forms)
        t_forms(f) = 1e6 * small_call_time (forms{f, 2}, X);
      end
      printf ("%-12s %10.1f", label, t_plugin);
      printf (" %13.1f", t_forms);
      printf (" %8.2fx %8.1fx %10.3g\n", min (t_forms) / t_plugin, t_plugin / floor_us, difference);
    end
  end
  printf ("ratio: the fastest form's time over the plug-in's; /sympack: the plug-in's over sympack 16x16's\n");
end

small_calls_table ();
