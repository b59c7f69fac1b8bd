// What each plug-in documents for a call: the message it ends with, or the
// class and dimensions of its output and, where the output is small enough,
// its values. Written from the plug-ins' documented behaviour alone, not
// from their code, so that the fuzzers compare two independent readings;
// the values come from the tests' plain references (tests/*_reference.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "standin/standin.hpp"

namespace fuzz {

struct Expected {
  std::optional<std::string> error;  // every documented error comes before the output exists
  int cls = 0;
  std::vector<int> dims;  // as the host keeps them: trailing singletons dropped
  std::string printed;
  // The output's real data byte for byte; none for an output too large to
  // recompute on every run.
  std::optional<std::vector<unsigned char>> data;
};

struct Oracle {
  // `host_memory` is the stand-in host's memory limit: an output beyond it
  // ends in the host's out-of-memory error, which the gateway passes on
  // unchanged.
  Expected (*expect)(int nlhs, const std::vector<const mxArray_tag*>& inputs, std::size_t host_memory);
  // Whether two elements meet in one sum or product. Where two NaNs meet,
  // which payload survives is the compiler's choice of operand order, so
  // such a plug-in gets, as in the tests, only the NaN the machine's
  // arithmetic makes (fuzz::give_one_nan).
  bool one_nan;
};

// Null for a plug-in that has no oracle yet.
const Oracle* oracle_for(const std::string& plugin);

// How a call's result departs from what is documented for it, or nothing.
std::optional<std::string> departure(const Expected& want, int nlhs, const standin::CallResult& got);

}  // namespace fuzz
