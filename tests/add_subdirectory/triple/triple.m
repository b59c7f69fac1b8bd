% TRIPLE  Every element of a double array times three.
%
%   Y = TRIPLE(X)
