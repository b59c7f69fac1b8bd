% CHANNEL_PRODUCTS  Per-pixel products of every pair of channels.
%
%   P = CHANNEL_PRODUCTS(X)
%
%   For an H-by-W-by-C double array X returns the H-by-W-by-C*(C+1)/2 double
%   array P whose planes are the products X(:,:,a) .* X(:,:,b) for every pair
%   of channels a <= b, in the order SYMPACK packs a C-by-C matrix:
%
%     (1,1), (1,2), ..., (1,C), (2,2), (2,3), ..., (C,C)
%
%   No pair is weighted, so at every pixel squeeze(P(i,j,:)) is the packed
%   upper triangle of x*x' with x = squeeze(X(i,j,:)), and
%   SYMUNPACK(squeeze(P(i,j,:)), C) gives x*x' back. A two-dimensional X is
%   one channel: P is X .* X. Each element is one IEEE multiplication, so
%   results are the same bits on every platform. The pixels are shared out
%   over four threads. Together with SUMMED_AREA_STACK this gives the
%   second moments of the channels over any rectangle in constant time.
%
%   X: double, real (of a complex X only the real part is read), two or three
%   dimensions; an H-by-W-by-C-by-D4... X is a set of H-by-W-by-C stacks and P
%   has the size [H, W, C*(C+1)/2, D4, ...]. Empty inputs give empty outputs
%   of the matching size.
%
%   Errors: "sorry class not supported!" (any class but double; in Octave
%   also sparse arrays), "Input is too large." (C*(C+1) or the number of
%   elements of P above 2^31 - 1), "Exactly one input arguments required.",
%   "Too many output arguments.".
%
%   Example:
%     P = channel_products(reshape([2 3 5], 1, 1, 3));
%     squeeze(P)'                             % [4 6 10 9 15 25]
%
%   See also SUMMED_AREA_STACK, SYMPACK, SYMUNPACK.
