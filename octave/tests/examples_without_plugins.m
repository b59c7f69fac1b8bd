function examples_without_plugins (examples)
  % Each example script sourced where none of the plug-ins is on the path:
  % an error naming what is missing, which the caller catches, and the
  % session goes on (an example must not end a user's Octave).
  cases = {"region_covariance.m", "region_covariance: these plug-ins are not built for Octave: sympack, symunpack, summed_area_stack, channel_products"
           "box_rounding.m", "box_rounding: summed_area_stack and channel_products are not built for Octave"
           "summed_area_accuracy.m", "summed_area_accuracy: summed_area_stack is not built for Octave"};
  failed = 0;
  for k = 1:rows (cases)
    [file, expected] = cases{k, :};
    raised = "";
    try
      evalc ("source (fullfile (examples, file));");
    catch err
      raised = err.message;
    end
    if (! strcmp (raised, expected))
      printf ("examples_without_plugins: %s gave \"%s\", not \"%s\"\n", file, raised, expected);
      failed++;
    else
      printf ("examples_without_plugins: %s\n", raised);
    end
  end
  if (failed > 0)
    error ("examples_without_plugins: %d of %d examples did not raise their error", failed, rows (cases));
  end
end
