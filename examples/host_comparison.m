% host_comparison.m: each plug-in against what an Octave user would write
% instead, on inputs of realistic size; medians of repeated calls.
%
%   octave-cli --path build-octave/octave examples/host_comparison.m
%
% Plug-ins that are not built are left out of the table.

1;  % a script, not a function file

function S = summed_area_octave (X)
  [h, w, c] = size (X);
  S = zeros (h + 1, w + 1, c);
  S(2:end, 2:end, :) = cumsum (cumsum (X, 1), 2);
end

function P = channel_products_octave (X)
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

% function, input, the plug-in call, what an Octave user would write
cases = {
  "summed_area_stack", "480x640x3",   @() summed_area_stack (image_small), @() summed_area_octave (image_small)
  "summed_area_stack", "1080x1920x3", @() summed_area_stack (image_large), @() summed_area_octave (image_large)
  "channel_products",  "480x640x3",   @() channel_products (image_small),  @() channel_products_octave (image_small)
  "channel_products",  "1024x1024x5", @() channel_products (stack),        @() channel_products_octave (stack)
  "sympack",           "1000x1000",   @() sympack (A),                     @() sympack_octave (A)
  "symunpack",         "500500x1",    @() symunpack (v, 1000),             @() symunpack_octave (v, 1000)
};

printf ("%-18s %-12s %12s %12s %10s %12s\n", "function", "input", "plug-in", "Octave", "ratio", "difference");
skipped = {};
for k = 1:rows (cases)
  [name, label, plugin, octave] = cases{k, :};
  if (exist (name) != 3)
    skipped{end+1} = name;
    continue;
  end
  difference = max (abs (plugin ()(:) - octave ()(:)));
  t_plugin = median_time (plugin, reps);
  t_octave = median_time (octave, reps);
  printf ("%-18s %-12s %9.2f ms %9.2f ms %9.1fx %12.3g\n", name, label, 1e3 * t_plugin, ...
          1e3 * t_octave, t_octave / t_plugin, difference);
end
printf ("ratio: Octave's time over the plug-in's; difference: largest |plug-in - Octave|\n");
if (! isempty (skipped))
  printf ("not built, left out: %s\n", strjoin (unique (skipped), ", "));
end
printf ("%d cores; Octave %s\n", nproc (), version ());
