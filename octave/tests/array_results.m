function array_results (what, varargin)
  % The cluster stage's work in Octave (scripts/stages/cluster.sh), run as
  % the stage's account:
  %   array_results ("images", FOLDER, COUNT, [ROWS COLUMNS])  writes COUNT
  %     RGB PNG files of that size into the new folder FOLDER
  %   array_results ("reference", FOLDER, FILE)  saves into FILE what one
  %     plain process gives for FOLDER
  %   array_results ("check", FOLDER, OUTPUT, FILE)  errors unless every
  %     image of FOLDER has its result in OUTPUT (collect_descriptors)
  %     and each holds the bits of FILE's
  %   array_results ("alter", OUTPUT)  flips the last bit of one
  %     descriptor in the first result file of OUTPUT
  %   array_results ("lost", FOLDER, OUTPUT, K, N)  errors unless
  %     collect_descriptors names the images of shard K of N, and no
  %     other, as those without a result
  switch (what)
    case "images"
      [folder, count, sides] = varargin{:};
      mkdir (folder);
      rand ("state", 29);
      randn ("state", 29);
      [x, y] = meshgrid (1:sides(2), 1:sides(1));
      for k = 1:count
        ramp = (x * cos (k) + y * sin (k)) / max (sides);
        rgb = cat (3, ramp, 1 - ramp, ramp .^ 2) / 2 + 0.25 + 0.1 * randn ([sides 3]);
        imwrite (uint8 (255 * min (max (rgb, 0), 1)), fullfile (folder, sprintf ("photo%03d.png", k)));
      end
    case "reference"
      [folder, file] = varargin{:};
      reference = batch_descriptors (folder, "processes", 1);
      save ("-binary", file, "reference");
    case "check"
      [folder, output, file] = varargin{:};
      results = collect_descriptors (folder, output);
      load (file, "reference");
      if (! same_bits (results, reference))
        error ("array_results: the results in %s are not the bits of one process's", output);
      end
      printf ("array_results: %d images, each the bits of one process's\n", numel (results));
    case "alter"
      output = varargin{1};
      listing = dir (fullfile (output, "*.mat"));
      file = fullfile (output, sort ({listing.name}){1});
      result = load (file);
      bits = typecast (result.descriptors(end), "uint64");
      result.descriptors(end) = typecast (bitxor (bits, uint64 (1)), "double");
      save (file, "-struct", "result", "-v7");
    case "lost"
      [folder, output, k, n] = varargin{:};
      listing = dir (fullfile (folder, "*.png"));
      shard = sort ({listing.name})(k:n:end);
      [~, missing] = collect_descriptors (folder, output);
      if (! isequal (missing, shard))
        error ("array_results: collect_descriptors names %s as missing, not shard %d of %d: %s", ...
               strjoin (missing, ", "), k, n, strjoin (shard, ", "));
      end
      try
        collect_descriptors (folder, output);
        error ("array_results: collect_descriptors took %s for the whole batch", output);
      catch failure
        if (isempty (strfind (failure.message, strjoin (shard, ", "))))
          error ("array_results: collect_descriptors does not name the lost images: %s", failure.message);
        end
      end
      printf ("array_results: collect_descriptors names the %d images of the lost shard\n", numel (shard));
    otherwise
      error ("array_results: no task '%s'", what);
  end
end

function same = same_bits (a, b)
  % Field by field, element by element: class, size and bytes.
  same = isequal (size (a), size (b)) && isequal (fieldnames (a), fieldnames (b));
  fields = fieldnames (a);
  for k = 1:numel (a)
    for f = 1:numel (fields)
      x = a(k).(fields{f});
      y = b(k).(fields{f});
      same = same && strcmp (class (x), class (y)) && isequal (size (x), size (y));
      if (same && isnumeric (x))
        same = isequal (typecast (x(:), "uint8"), typecast (y(:), "uint8"));
      elseif (same)
        same = isequal (x, y);
      end
    end
  end
end
