function toolbox_routes (route, other, flavour)
  % Follows one route of the README and doc/building.md to built functions
  % in a fresh Octave, as its user does, from the folder the route starts
  % in (the current one), then calls them there and from the folder OTHER:
  %   "folder"     the unzipped folder: a call before the build gets the
  %                missing-file error; mexplugins_build (pwd) (FLAVOUR
  %                "mex": mexplugins_build (pwd, "mex")); addpath (pwd);
  %   "elsewhere"  another folder; OTHER is the unzipped one:
  %                addpath (OTHER); mexplugins_build;
  %   "clone"      a clone's root: mexplugins_build (fullfile (pwd,
  %                "build-oct")); addpath (fullfile (pwd, "build-oct")).
  % In each of the two folders every function must be the one just built,
  % mexplugins_test must pass and the example scripts must run, as their
  % texts say to run them there. Exits non-zero on the first failure.
  start = pwd ();
  try
    switch (route)
      case "folder"
        try
          sympack (1);
          error ("toolbox_routes: sympack ran before it was built");
        catch err
          expect (! isempty (strfind (err.message, ["is missing from " start])), ...
                  "before the build, sympack gave: %s", err.message);
        end
        if (strcmp (flavour, "oct"))
          printed = evalc ("files = mexplugins_build (pwd);");
        else
          printed = evalc ("files = mexplugins_build (pwd, flavour);");
        end
        addpath (pwd);
        built = start;
        sources = start;
      case "elsewhere"
        addpath (other);
        printed = evalc ("files = mexplugins_build;");
        built = other;
        sources = other;
      case "clone"
        printed = evalc ("files = mexplugins_build (fullfile (pwd, 'build-oct'));");
        addpath (fullfile (pwd, "build-oct"));
        built = fullfile (start, "build-oct");
        sources = start;
      otherwise
        error ("toolbox_routes: no route '%s'", route);
    end
    expect (isempty (strfind (printed, "answer for these functions")), ...
            "mexplugins_build said its help files would shadow the build:\n%s", printed);
    names = cellfun (@(f) nth_output (2, @fileparts, f), files, "uniformoutput", false);
    for place = {start, other}
      cd (place{1});
      for k = 1:numel (names)
        expect (strcmp (which (names{k}), fullfile (built, [names{k} "." flavour])), ...
                "%s is %s, not the build in %s", names{k}, which (names{k}), built);
      end
      printed = sourced (fullfile (sources, "mexplugins_test.m"));
      expect (! isempty (strfind (printed, "mexplugins_test: passed")), "mexplugins_test printed:\n%s", printed);
      for script = {"region_covariance.m", "summed_area_accuracy.m", "box_rounding.m"}
        % The examples' own words: "source examples/NAME" from the folder
        % that holds them, else the whole path.
        if (is_same_file (pwd (), sources))
          file = ["examples/" script{1}];
        else
          file = fullfile (sources, "examples", script{1});
        end
        sourced (file);
      end
      expect (exist (fullfile (pwd (), "region_covariance.png"), "file") == 2, ...
              "the demo left no picture in %s", pwd ());
      close all;
      printf ("%s route, %s: %s from %s, mexplugins_test and the examples pass\n", route, flavour, ...
              strjoin (names, ", "), pwd ());
    end
  catch err
    printf ("toolbox_routes: %s route, %s flavour, in %s: %s\n", route, flavour, pwd (), err.message);
    exit (1);
  end
end

function printed = sourced (file)
  % A script's printed text, sourced in a workspace of its own.
  printed = evalc ("source (file)");
end

function expect (condition, varargin)
  if (! condition)
    error (varargin{:});
  end
end

function out = nth_output (n, f, varargin)
  outputs = cell (1, n);
  [outputs{:}] = f (varargin{:});
  out = outputs{n};
end
