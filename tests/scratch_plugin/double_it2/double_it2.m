% DOUBLE_IT2  Every element of a double array doubled: a scratch plug-in.
%
%   Y = DOUBLE_IT2(X)
%
%   For a double array X of two or more dimensions returns X + X, of the
%   same size; of a complex X only the real part is read.
%
%   Errors: "sorry class not supported!" (any class but double),
%   "Exactly one input arguments required.", "Too many output arguments.".

function varargout = double_it2(varargin)  %#ok<STOUT,INUSD>
% Runs only where the compiled function is missing: a MEX file (in Octave
% also an oct file) of the same name in this folder takes precedence.
mexplugins_missing(mfilename('fullpath'));
end

%!demo
%! double_it2 ([1 2; -3 0.5])

%!assert (double_it2 ([1 2; -3 0.5]), [2 4; -6 1])
%!assert (double_it2 (zeros (2, 0, 3)), zeros (2, 0, 3))
%!assert (double_it2 (reshape (1:24, 2, 3, 2, 2)), reshape (2:2:48, 2, 3, 2, 2))
%!error <^double_it2: Exactly one input arguments required\.$> double_it2 ()
%!error <^double_it2: Too many output arguments\.$> [a, b] = double_it2 (1)
%!error <^double_it2: sorry class not supported!$> double_it2 (single (1))
