% SUMMED_AREA_STACK  Summed-area tables (integral images) of a stack of planes.
%
%   S = SUMMED_AREA_STACK(X)
%
%   For an H-by-W-by-C double array X returns the (H+1)-by-(W+1)-by-C double
%   array S with
%
%     S(r,c,k) = sum of X(i,j,k) over i < r and j < c
%
%   so the first row and the first column of every plane are zero and
%   S(H+1,W+1,k) is the sum of plane k. The sum of any rectangle
%   X(r1:r2, c1:c2, k) then takes four look-ups:
%
%     S(r2+1,c2+1,k) - S(r1,c2+1,k) - S(r2+1,c1,k) + S(r1,c1,k)
%
%   Every cell is rounded exactly as the plain recurrence computes it: running
%   sums along the first row and down the first column, and
%   ((left + upper) + X(r,c)) - upper-left everywhere else, so results are the
%   same bits on every platform (they may differ from cumsum(cumsum(X,1),2) in
%   the last place). The planes are shared out over four threads.
%
%   X: double, real (of a complex X only the real part is read), two or three
%   dimensions; an H-by-W-by-D3-by-D4... X is a stack of D3*D4*... planes and
%   S has the size [H+1, W+1, D3, D4, ...]. Empty planes give all-zero tables.
%
%   Errors: "sorry class not supported!" (any class but double; in Octave
%   also sparse arrays), "Input is too large." ((H+1)*(W+1)*C above 2^31 - 1),
%   "Exactly one input arguments required.", "Too many output arguments.".
%
%   Example:
%     S = summed_area_stack([1 2 3; 4 5 6])   % [0 0 0 0; 0 1 3 6; 0 5 12 21]
%     S(3,4) - S(1,4) - S(3,2) + S(1,2)       % 16, the sum of X(1:2, 2:3)
%
%   See also CHANNEL_PRODUCTS, SYMPACK, SYMUNPACK.
