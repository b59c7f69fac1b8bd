% MEXPLUGINS_TEST  Checks the installed functions: their main paths and errors.
%
% In MATLAB, with this folder on the path or current:
%
%   runtests('mexplugins_test')
%
% runs each section below as a test. In GNU Octave, which runs the file as
% a plain script, section after section, "mexplugins_test" stops at the
% first failing assert with its message, and after the last one says which
% functions passed and what was checked. Both hosts run the same checks;
% error texts are compared by their end, since Octave puts the function's
% name before them.

% Shared by every test: the text the length check of SYMUNPACK prints.
length_warning = sprintf(' Error ALL Dimension should be used for symunpack ! \n');

%% sympack: the packed upper triangle, off-diagonal entries times 1.4142
v = sympack([4 2 1; 2 5 3; 1 3 6]);
assert(isequal(v, [4; 2*1.4142; 1*1.4142; 5; 3*1.4142; 6]), 'sympack: wrong packed vector');
assert(isequal(sympack([1 2; NaN 4]), [1; 2*1.4142; 4]), 'sympack: read below the diagonal');
assert(isequal(sympack(int32([10 -3; 0 7])), int32([10; -4; 7])), 'sympack: int32 not truncated toward zero');
assert(isequal(sympack(single([1 2; 2 1])), single([1; 2*1.4142; 1])), 'sympack: single');
assert(isequal(size(sympack(zeros(0, 0))), [0 1]), 'sympack: a 0-by-0 matrix gives no 0-by-1 vector');
assert(isequal(sympack([1 2 5; 3 4 6]), [1; 2*1.4142; 4; 0; 0; 0]), 'sympack: a wide matrix');
assert(isreal(sympack(complex([1 2; 3 4], 1))), 'sympack: a complex matrix gives a complex result');

%% sympack: errors
cases = {
  'sympack()',                'Exactly one input arguments required.'
  'sympack(1, 2)',            'Exactly one input arguments required.'
  '[a, b] = sympack(1);',     'Too many output arguments.'
  'sympack(int8(1))',         'sorry class not supported!'
  'sympack(true(2))',         'sorry class not supported!'
  'sympack(sparse(eye(2)))',  'sorry class not supported!'
  'sympack([1; 2])',          'Input must not have more rows than columns.'
  'sympack(zeros(1, 50000))', 'Input is too large.'};
for k = 1:size(cases, 1)
  message = '';
  try
    eval(cases{k, 1});
  catch err
    message = err.message;
  end
  expected = cases{k, 2};
  assert(numel(message) >= numel(expected) && strcmp(message(end-numel(expected)+1:end), expected), ...
         '%s gave "%s", not "%s"', cases{k, 1}, message, expected);
end

%% symunpack: the symmetric matrix, nothing rescaled
A = symunpack([1; 2; 3; 4; 5; 6], 3);
assert(isequal(A, [1 2 3; 2 4 5; 3 5 6]), 'symunpack: wrong matrix');
assert(isequal(symunpack(1:6, 3), A) && isequal(symunpack(reshape(1:6, 2, 3), 3), A), 'symunpack: shapes');
assert(isequal(symunpack(int16(1:6), int16(3)), int16(A)), 'symunpack: int16');
assert(isequal(symunpack((1:3)', 2.9), [1 2; 2 3]), 'symunpack: the order is not truncated toward zero');
assert(isequal(size(symunpack(zeros(0, 1), 0)), [0 0]), 'symunpack: order 0');
B = symunpack(sympack(A), 3);
assert(isequal(diag(B), diag(A)) && isequal(B(1, 2), 2 * 1.4142), 'symunpack: sympack''s weight not kept');

%% symunpack: the length warning is printed text, the result still returned
printed = evalc('A = symunpack((1:7)'', 3);');
assert(strcmp(printed, length_warning), 'symunpack: printed "%s", not the length warning', printed);
assert(isequal(A, [1 2 3; 2 4 5; 3 5 6]), 'symunpack: no result with the warning');
assert(isempty(evalc('symunpack((1:6)'', 3);')), 'symunpack: a warning where every element is used');

%% symunpack: errors
cases = {
  'symunpack(1)',                   'Exactly two input arguments required.'
  'symunpack(1, 2, 3)',             'Exactly two input arguments required.'
  '[a, b, c] = symunpack(1, 1);',   'Too many output arguments.'
  'symunpack(int8([1 2 3]), 2)',    'sorry class not supported!'
  'symunpack([1 2 3], ''2'')',      'Order must be a numeric scalar.'
  'symunpack([1 2 3], [])',         'Order must be a numeric scalar.'
  'symunpack([1 2 3], -1)',         'Order must not be negative.'
  'symunpack([1 2 3], NaN)',        'Order must not be negative.'
  'symunpack([1 2 3], 46341)',      'Input is too large.'
  'symunpack([1 2], 2)',            'Packed vector is too short for the order.'};
for k = 1:size(cases, 1)
  message = '';
  try
    eval(cases{k, 1});
  catch err
    message = err.message;
  end
  expected = cases{k, 2};
  assert(numel(message) >= numel(expected) && strcmp(message(end-numel(expected)+1:end), expected), ...
         '%s gave "%s", not "%s"', cases{k, 1}, message, expected);
end

%% summed_area_stack: summed-area tables with a zero first row and column
S = summed_area_stack([1 2 3; 4 5 6]);
assert(isequal(S, [0 0 0 0; 0 1 3 6; 0 5 12 21]), 'summed_area_stack: wrong table');
assert(S(3, 4) - S(1, 4) - S(3, 2) + S(1, 2) == 16, 'summed_area_stack: four look-ups');
X = double(reshape(mod((1:300*200*3) * 7919, 65536), 300, 200, 3));
S = summed_area_stack(X);
assert(isequal(size(S), [301 201 3]), 'summed_area_stack: wrong size');
assert(isequal(S(2:end, 2:end, :), cumsum(cumsum(X, 1), 2)), 'summed_area_stack: integer values not exact');
assert(isequal(size(summed_area_stack(zeros(4, 5, 2, 3))), [5 6 2 3]), 'summed_area_stack: four dimensions');
assert(isequal(summed_area_stack(zeros(0, 0)), 0), 'summed_area_stack: an empty plane');

%% summed_area_stack: errors
cases = {
  'summed_area_stack()',                     'Exactly one input arguments required.'
  'summed_area_stack(1, 2)',                 'Exactly one input arguments required.'
  '[a, b] = summed_area_stack(1);',          'Too many output arguments.'
  'summed_area_stack(single(1))',            'sorry class not supported!'
  'summed_area_stack(uint8(ones(2, 2, 3)))', 'sorry class not supported!'
  'summed_area_stack(sparse(eye(3)))',       'sorry class not supported!'
  'summed_area_stack(zeros(65535, 0, 32769))', 'Input is too large.'};
for k = 1:size(cases, 1)
  message = '';
  try
    eval(cases{k, 1});
  catch err
    message = err.message;
  end
  expected = cases{k, 2};
  assert(numel(message) >= numel(expected) && strcmp(message(end-numel(expected)+1:end), expected), ...
         '%s gave "%s", not "%s"', cases{k, 1}, message, expected);
end

%% channel_products: products of every channel pair, in packed order
P = channel_products(reshape([2 3 5], 1, 1, 3));
assert(isequal(P(:)', [4 6 10 9 15 25]), 'channel_products: wrong products');
assert(isequal(symunpack(P(:), 3), [2; 3; 5] * [2 3 5]), 'channel_products: not in the packed order');
X = reshape(mod((1:40*30*4) * 7919, 1000) / 1000 - 0.5, 40, 30, 4);
P = channel_products(X);
assert(isequal(size(P), [40 30 10]), 'channel_products: wrong size');
assert(isequal(P(:, :, 2), X(:, :, 2) .* X(:, :, 1)) && isequal(P(:, :, 10), X(:, :, 4) .* X(:, :, 4)), ...
       'channel_products: wrong planes');
assert(isequal(channel_products([1 -2; 3 0.5]), [1 4; 9 0.25]), 'channel_products: a plane gives no squares');

%% channel_products: errors
cases = {
  'channel_products()',                    'Exactly one input arguments required.'
  'channel_products(1, 2)',                'Exactly one input arguments required.'
  '[a, b] = channel_products(1);',         'Too many output arguments.'
  'channel_products(int32([1 2]))',        'sorry class not supported!'
  'channel_products(true(2))',             'sorry class not supported!'
  'channel_products(zeros(1, 1, 65536))',  'Input is too large.'};
for k = 1:size(cases, 1)
  message = '';
  try
    eval(cases{k, 1});
  catch err
    message = err.message;
  end
  expected = cases{k, 2};
  assert(numel(message) >= numel(expected) && strcmp(message(end-numel(expected)+1:end), expected), ...
         '%s gave "%s", not "%s"', cases{k, 1}, message, expected);
end

% Octave runs this file as a script, which stops at the first failed check:
% here every check has passed, so it says which functions and what it
% checked. MATLAB's runtests reports each section itself.
if exist('OCTAVE_VERSION', 'builtin')
  tested = {'sympack', 'symunpack', 'summed_area_stack', 'channel_products'};
  fprintf('mexplugins_test: passed, every check of these functions:\n');
  fprintf('  %s\n', strjoin(cellfun(@which, tested, 'UniformOutput', false), '\n  '));
  sections = regexp(fileread([mfilename('fullpath') '.m']), '^%% ([^\r\n]*)', 'tokens', 'lineanchors');
  fprintf('checked:\n');
  fprintf('  %s\n', strjoin(cellfun(@(s) s{1}, sections, 'UniformOutput', false), '\n  '));
end

%!test  # Octave's test and pkg test run the checks above, which end in the summary
%! text = evalc ("mexplugins_test");
%! assert (! isempty (strfind (text, "mexplugins_test: passed")));
