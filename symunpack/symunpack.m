% SYMUNPACK  Symmetric matrix from its packed upper triangle.
%
%   A = SYMUNPACK(V, N)
%
%   Returns the symmetric N-by-N matrix whose upper triangle V holds in the
%   order SYMPACK writes, row by row from each diagonal entry:
%
%     A(1,1), A(1,2), ..., A(1,N), A(2,2), A(2,3), ..., A(N,N)
%
%   Each packed value is copied unchanged to A(i,j) and A(j,i). Nothing is
%   rescaled: the 1.4142 weight SYMPACK puts on off-diagonal entries stays.
%   V may have any shape; its first N*(N+1)/2 elements in linear order are
%   used and any further ones ignored.
%
%   V: double, single, int16, uint16, int32, uint32, int64 or uint64, real
%   (of a complex V only the real part is read). A has V's class.
%   N: a scalar of any numeric class; a floating N is truncated toward zero
%   (2.9 gives 2), a 64-bit integer N gives its low 32 bits as a signed
%   number.
%
%   When V is a row or a column whose length differs from N*(N+1)/2, the line
%   " Error ALL Dimension should be used for symunpack ! " is printed once;
%   this is only a warning and A is returned.
%
%   Errors: "Packed vector is too short for the order." (fewer than
%   N*(N+1)/2 elements), "Order must not be negative." (N below 0 after
%   truncation, NaN or infinite), "Order must be a numeric scalar." (N empty
%   or not numeric), "Input is too large." (N^2 above 2^31 - 1), "sorry class
%   not supported!" (int8, uint8, logical, char and non-numeric V; in Octave
%   also sparse V), "Exactly two input arguments required.", "Too many
%   output arguments." (more than two requested; a second output is
%   accepted but never set).
%
%   Example:
%     A = symunpack([1; 2; 3; 4; 5; 6], 3)   % [1 2 3; 2 4 5; 3 5 6]
%     B = symunpack(sympack(A), 3)           % diagonal as A's, off-diagonal times 1.4142
%
%   See also SYMPACK, CHANNEL_PRODUCTS, SUMMED_AREA_STACK.
