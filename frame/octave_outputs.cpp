// Which requested outputs an Octave caller will store: Octave's evaluator
// knows the outputs a call ignores with ~, which neither interface passes
// to the function. Compiled into both Octave flavours; empty in every other
// build. Kept apart from the MEX binding, whose mex.h and Octave's C++
// headers each declare an mxArray of their own.
#if defined(FRAME_HOST_OCTAVE) || defined(FRAME_HOST_OCTAVE_NATIVE)

#include <octave/oct.h>
#include <octave/interpreter.h>
#include <octave/pt-eval.h>

namespace frame::host {

bool unset_output_wanted(int nlhs);  // declared in frame/host.hpp

bool unset_output_wanted(int nlhs) {
  const Matrix ignored = octave::interpreter::the_interpreter()->get_evaluator().ignored_fcn_outputs();
  for (int k = 2; k <= nlhs; ++k) {
    bool dropped = false;
    for (octave_idx_type i = 0; i < ignored.numel(); ++i) dropped = dropped || ignored(i) == k;
    if (!dropped) return true;
  }
  return false;
}

}  // namespace frame::host

#endif
