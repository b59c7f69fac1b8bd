function assert_same_bits (actual, expected)
  % Class, size and every bit of the elements agree (NaN payloads and the
  % sign of zero included), which assert's tolerance-free compare ignores.
  assert (class (actual), class (expected));
  assert (size (actual), size (expected));
  width = {"double", "uint64"; "single", "uint32"};
  row = find (strcmp (width(:, 1), class (actual)));
  if (isempty (row))
    assert (isequal (actual, expected));
  else
    assert (typecast (actual(:), width{row, 2}), typecast (expected(:), width{row, 2}));
  end
end
