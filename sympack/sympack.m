% SYMPACK  Packed upper triangle of a square matrix, off-diagonal entries weighted.
%
%   V = SYMPACK(A)
%
%   Returns the upper triangle of the N-by-N matrix A, diagonal included, as
%   an N*(N+1)/2-by-1 column, row by row, each row from its diagonal entry
%   rightwards:
%
%     A(1,1), A(1,2), ..., A(1,N), A(2,2), A(2,3), ..., A(N,N)
%
%   Diagonal entries are copied unchanged, bit for bit. Every entry above the
%   diagonal is multiplied by 1.4142 (exactly that constant, not sqrt(2)) in
%   double precision and stored back in A's class. Entries below the
%   diagonal are never read, so a matrix that is not symmetric gives its
%   upper triangle. SYMUNPACK reads this order back.
%
%   A: double, single, int16, uint16, int32, uint32, int64 or uint64, real
%   (of a complex A only the real part is read). V has A's class.
%   For the integer classes a weighted entry is truncated toward zero, not
%   rounded; values out of range are not saturated: int16, uint16 and uint32
%   results wrap around, int32 and int64 results give INTMIN of the class,
%   uint64 results of 2^64 and above give 0.
%
%   Shapes: a 0-by-0 A gives a 0-by-1 V. An M-by-N A with M < N gives
%   N*(N+1)/2 entries: its leading M-by-M block packed, the rest zero.
%
%   Errors: "Input must not have more rows than columns." (M > N),
%   "Input is too large." (N*(N+1) above 2^31 - 1), "sorry class not
%   supported!" (int8, uint8, logical, char and non-numeric A; in Octave
%   also sparse A), "Exactly one input arguments required.", "Too many
%   output arguments.".
%
%   Example:
%     v = sympack([4 2 1; 2 5 3; 1 3 6])   % [4; 2.8284; 1.4142; 5; 4.2426; 6]
%     A = symunpack(v, 3)                  % symmetric again, off-diagonal still weighted
%
%   See also SYMUNPACK, CHANNEL_PRODUCTS, SUMMED_AREA_STACK.
