% summed_area_accuracy.m: how far summed_area_stack's tables are from exact
% sums, and from cumsum's, on image data; the figures its help text quotes.
%
%   octave-cli --path build-octave/octave/oct examples/summed_area_accuracy.m
%
% from the sources after a build; with the functions on the path (pkg load
% mexplugins, or the toolbox folder after mexplugins_build), in Octave
% "run examples/summed_area_accuracy.m" from the folder that holds examples/.
%
% Images of 8-bit values u give exact references: the integer tables of u
% are exact in double, and im2double(u) is u/255, so dividing those tables
% by 255 rounds each exact sum once.

1;  % a script, not a function file

function S = padded_cumsum (X)
  [h, w, c] = size (X);
  S = [zeros(1, w + 1, c); zeros(h, 1, c), cumsum(cumsum (X, 1), 2)];
end

function units = ulps (a, reference)
  units = max (abs (a(:) - reference(:)) ./ eps (max (abs (reference(:)), realmin)));
end

function report (label, u)
  X = double (u) / 255;  % im2double (u)
  exact = padded_cumsum (double (u)) / 255;
  S = summed_area_stack (X);
  C = padded_cumsum (X);
  printf ("%s, %d x %d x %d, im2double:\n", label, size (u));
  printf ("  summed_area_stack vs cumsum: up to %.3g ulps, %.2g absolute, %.2g of the largest sum (%.3g)\n", ...
          ulps (S, C), max (abs (S(:) - C(:))), max (abs (S(:) - C(:))) / max (abs (C(:))), max (abs (C(:))));
  printf ("  summed_area_stack vs exact:  %.2g absolute; cumsum vs exact: %.3g ulps, %.2g absolute\n", ...
          max (abs (S(:) - exact(:))), ulps (C, exact), max (abs (C(:) - exact(:))));
  % Centred planes: no exact reference any more; cumsum, far closer to the
  % exact sums above, stands in for one.
  Y = X - mean (mean (X, 1), 2);
  SY = summed_area_stack (Y);
  CY = padded_cumsum (Y);
  printf ("  centred (X - mean(mean(X,1),2)): vs cumsum %.2g absolute (largest sum %.3g)\n", ...
          max (abs (SY(:) - CY(:))), max (abs (CY(:))));
  D = double (u);
  printf ("  double(u), integer values: the same bits as cumsum: %d\n", isequal (summed_area_stack (D), padded_cumsum (D)));
end

% The compiled function (exist gives 3 for an .oct or a .mex file), not its
% help file alone.
if (exist ("summed_area_stack") != 3)
  error ("summed_area_accuracy: summed_area_stack is not built for Octave");
end
report ("octave-sombrero.png", imread (file_in_path (IMAGE_PATH, "octave-sombrero.png")));
rand ("state", 3);
report ("uniform noise", uint8 (randi ([0 255], 1080, 1920, 3)));

%!test  # the figures summed_area_stack's help text quotes
%! text = evalc ("source (file_in_loadpath ('summed_area_accuracy.m'))");
%! quoted = {"up to 3.43e+03 ulps, 3.1e-08 absolute, 2.4e-13 of the largest sum"
%!           "cumsum vs exact: 17 ulps, 1.9e-10 absolute"
%!           "centred (X - mean(mean(X,1),2)): vs cumsum 2.5e-08 absolute"
%!           "uniform noise, 1080 x 1920 x 3, im2double:\n  summed_area_stack vs cumsum: up to 1.08e+03 ulps, 9.5e-08 absolute"
%!           "centred (X - mean(mean(X,1),2)): vs cumsum 9.3e-11 absolute"};
%! for k = 1:numel (quoted)
%!   assert (! isempty (strfind (text, quoted{k})), "not printed: %s", quoted{k});
%! end
%! assert (numel (strfind (text, "integer values: the same bits as cumsum: 1")), 2);
