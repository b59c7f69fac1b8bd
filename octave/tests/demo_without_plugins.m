function demo_without_plugins (demo)
  % The demo sourced where none of the plug-ins is on the path: an error
  % naming them, which the caller catches, and the session goes on (the
  % demo must not end a user's Octave).
  expected = "region_covariance: these plug-ins are not built for Octave: sympack, symunpack, summed_area_stack, channel_products";
  raised = "";
  try
    evalc ("source (demo);");
  catch err
    raised = err.message;
  end
  if (! strcmp (raised, expected))
    error ("demo_without_plugins: %s gave \"%s\", not \"%s\"", demo, raised, expected);
  end
  printf ("demo_without_plugins: %s\n", raised);
end
