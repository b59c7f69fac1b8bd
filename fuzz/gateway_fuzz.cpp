// libFuzzer harness for one plug-in's gateway (FUZZ_PLUGIN): the real plug-in
// file, loaded and called through the stand-in host, with inputs decoded from
// the fuzz data (fuzz/calls.hpp). Every run must end as the plug-in documents
// it (the oracle): the exact message, with no output created, or an output of
// the documented class, dimensions and, where it is small enough, values,
// with the warning printed at most once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/calls.hpp"
#include "fuzz/oracles.hpp"
#include "standin/standin.hpp"

namespace {

std::unique_ptr<standin::Plugin> plugin;
const fuzz::Oracle* oracle = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  oracle = fuzz::oracle_for(FUZZ_PLUGIN);
  if (oracle == nullptr) {
    std::fprintf(stderr, "no oracle for %s: add one to fuzz/oracles.cpp\n", FUZZ_PLUGIN);
    std::exit(2);
  }
  plugin = std::make_unique<standin::Plugin>(FUZZ_PLUGIN_FILE);
  standin::set_memory_limit(fuzz::kHostMemory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Call c = fuzz::decode(data, size);
  if (oracle->one_nan) fuzz::give_one_nan(c);
  const fuzz::Expected want = oracle->expect(c.nlhs, c.inputs, fuzz::kHostMemory);
  const standin::CallResult got = plugin->call(c.nlhs, c.inputs);
  if (const std::optional<std::string> what = fuzz::departure(want, c.nlhs, got)) {
    std::fprintf(stderr, "%s: %s\ncall: %s\n", FUZZ_PLUGIN, what->c_str(), fuzz::describe(c).c_str());
    std::abort();
  }
  return 0;
}
