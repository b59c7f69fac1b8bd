// What each plug-in documents for a call: the message it ends with, or the
// class and dimensions of its output. Written from the plug-ins' documented
// behaviour alone, not from their code, so that the fuzzers compare two
// independent readings. Values are not recomputed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct mxArray_tag;

namespace fuzz {

struct Expected {
  std::optional<std::string> error;  // every documented error comes before the output exists
  int cls = 0;
  std::vector<int> dims;  // as the host keeps them: trailing singletons dropped
  std::string printed;
};

// `host_memory` is the stand-in host's memory limit: an output beyond it ends
// in the host's out-of-memory error, which the gateway passes on unchanged.
using Oracle = Expected (*)(int nlhs, const std::vector<const mxArray_tag*>& inputs, std::size_t host_memory);

// Null for a plug-in that has no oracle yet.
Oracle oracle_for(const std::string& plugin);

}  // namespace fuzz
