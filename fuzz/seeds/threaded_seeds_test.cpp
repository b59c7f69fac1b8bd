// The threaded harness's shipped seeds (fuzz/corpus/threaded/), decoded and
// run by the harness's own code: each call's output is the row-order
// reference's bytes, and together the seeds reach every path the harness is
// for, which a bounded fuzzing run starts from. Labelled threaded, so the
// sanitizers stage runs them under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/threaded_cases.hpp"

namespace {

struct Seed {
  std::string file;
  std::vector<std::uint8_t> bytes;
};

std::vector<Seed> threaded_seeds() {
  const std::filesystem::path dir = std::filesystem::path(MEXPLUGINS_FUZZ_CORPUS) / "threaded";
  std::vector<Seed> out;
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.push_back({entry.path().filename().string(), std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(out.begin(), out.end(), [](const Seed& a, const Seed& b) { return a.file < b.file; });
  return out;
}

TEST(ThreadedSeeds, EachGivesTheReferenceBytesAndTogetherTheyReachEveryPath) {
  const std::vector<Seed> seeds = threaded_seeds();
  ASSERT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus/threaded/";
  std::set<fuzz::Path> reached;
  bool streamed = false;
  bool refused = false;
  bool rounded = false;
  bool flushed = false;
  for (const Seed& s : seeds) {
    const fuzz::ThreadedCase c = fuzz::decode(s.bytes.data(), s.bytes.size());
    fuzz::Observed seen;
    EXPECT_EQ(fuzz::run_case(c, seen), "") << s.file << ": " << fuzz::describe(c);
    const fuzz::Path path = fuzz::path_of(c, seen.cells);
    reached.insert(path);
    streamed = streamed || seen.streamed;
    refused = refused || (seen.refusals > 0 && path != fuzz::Path::forced_tiles);
    rounded = rounded || c.rounding != 0;
    flushed = flushed || c.flush_denormals;
  }
  for (int k = 0; k < fuzz::kPaths; ++k) {
    const auto path = static_cast<fuzz::Path>(k);
    EXPECT_TRUE(reached.count(path) > 0) << "no seed takes the path: " << fuzz::path_name(path);
  }
  EXPECT_TRUE(streamed) << "no seed streams channel_products' output";
  EXPECT_TRUE(refused) << "no seed refuses a thread start at the threshold";
  EXPECT_TRUE(rounded && flushed) << "no seed rounds other than to nearest, or none flushes denormals";
}

}  // namespace
