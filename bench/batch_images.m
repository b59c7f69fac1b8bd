% batch_images.m: images per second of examples/batch_descriptors.m over 1
% to nproc processes (parcellfun), on a folder of generated images.
%
%   OMP_NUM_THREADS=1 octave-cli --path build-octave/octave/oct --path examples bench/batch_images.m
%
% as batches should be run (examples/batch_descriptors.m says why), or
% without OMP_NUM_THREADS=1 to see what imread's OpenMP threads cost.
% BATCH_IMAGES (default 90), BATCH_SIZE ("480x640") and BATCH_REPEATS
% (default 3) change the folder and the runs; BATCH_PROCESSES ("1,2,4")
% picks the process counts. Prints a table of the median rate of the
% repeats, with their range, and its ratio to one process's.

1;  % a script, not a function file

function value = setting (name, default)
  value = getenv (name);
  if (isempty (value))
    value = default;
  end
end

count = str2double (setting ("BATCH_IMAGES", "90"));
sides = sscanf (setting ("BATCH_SIZE", "480x640"), "%dx%d")';
repeats = str2double (setting ("BATCH_REPEATS", "3"));
processes = str2num (setting ("BATCH_PROCESSES", sprintf ("1:%d", nproc ("current"))));

% Photographs stand-ins: smooth shapes, edges and noise, RGB, 8 bits.
folder = tempname ();
mkdir (folder);
rand ("state", 3);
[x, y] = meshgrid (1:sides(2), 1:sides(1));
for k = 1:count
  base = sin (x / (9 + k)) .* cos (y / (7 + mod (k, 5))) + (x + y > sides(1) * rand ());
  rgb = cat (3, base, circshift (base, [k 0]), circshift (base, [0 k]));
  rgb = rgb / 4 + 0.5 + 0.05 * randn (size (rgb));
  imwrite (uint8 (255 * min (max (rgb, 0), 1)), fullfile (folder, sprintf ("image%03d.png", k)));
end

[~, load_before] = system ("cat /proc/loadavg");
% A first batch loads the plug-ins and the image reader.
reference = batch_descriptors (folder, "processes", 1);
rates = zeros (repeats, numel (processes));
for r = 1:repeats
  for k = 1:numel (processes)
    tic;
    result = batch_descriptors (folder, "processes", processes(k));
    rates(r, k) = count / toc;
    if (! isequal (result, reference))
      error ("batch_images: %d processes gave other descriptors than one", processes(k));
    end
  end
end
confirm_recursive_rmdir (false, "local");
rmdir (folder, "s");

[~, load_after] = system ("cat /proc/loadavg");
omp = getenv ("OMP_NUM_THREADS");
if (isempty (omp))
  omp = "unset";
end
printf ("%d images of %dx%d RGB, %d windows of 32x32 each; %d repeats; %d CPUs; OMP_NUM_THREADS %s\n", ...
        count, sides, rows (reference(1).corners), repeats, nproc ("current"), omp);
printf ("load averages before: %s         after:  %s", load_before, load_after);
printf ("| processes | images/s | range | vs 1 process |\n|---|---|---|---|\n");
one = median (rates(:, processes == 1));
for k = 1:numel (processes)
  printf ("| %d | %.1f | %.1f-%.1f | %.2f |\n", processes(k), median (rates(:, k)), min (rates(:, k)), ...
          max (rates(:, k)), median (rates(:, k)) / one);
end
