// The threaded plug-ins compute in the calling thread's floating-point
// state, whichever thread computes a cell: its rounding direction and, on
// x86, whether results are flushed to zero (FTZ) and subnormal inputs read
// as zero (DAZ). Each case sets a state on the calling thread, calls a
// plug-in through the stand-in host, and compares with the reference the
// calling thread computes in the same state. The exception flags a call
// leaves are those of the reference too, whichever thread raised them. The program is built with
// -frounding-math, so that the compiler keeps the reference's arithmetic
// where the state is set.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#define FLOAT_STATE_TEST_X86 1
#endif

#include "tests/channel_products_reference.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

// Sets a floating-point state on the calling thread for as long as it
// lives, and puts the one before back.
class InState {
 public:
  explicit InState(void (*set)()) {
    std::fegetenv(&before_);
#if defined(FLOAT_STATE_TEST_X86)
    csr_before_ = _mm_getcsr();
#endif
    set();
  }
  ~InState() {
    std::fesetenv(&before_);
#if defined(FLOAT_STATE_TEST_X86)
    _mm_setcsr(csr_before_);
#endif
  }
  InState(const InState&) = delete;
  InState& operator=(const InState&) = delete;

 private:
  std::fenv_t before_;
#if defined(FLOAT_STATE_TEST_X86)
  unsigned csr_before_;
#endif
};

// Full-mantissa values of random sign whose exponents are spread over
// [low, high]; below -1022 they are subnormal.
std::vector<double> spread_doubles(std::size_t n, std::uint32_t seed, int low, int high) {
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> exponent(low, high);
  std::vector<double> v(n);
  for (double& x : v) {
    const double mantissa = 1.0 + static_cast<double>(gen() >> 12) * 0x1p-52;
    x = std::ldexp(mantissa, exponent(gen)) * ((gen() & 1) ? -1.0 : 1.0);
  }
  return v;
}

// A state with the data each plug-in needs to show it: sums and products
// that round, or that land among the subnormals.
struct State {
  const char* name;
  void (*set)();
  int sums_low, sums_high;          // summed_area_stack's input exponents
  int products_low, products_high;  // channel_products' input exponents
};

const State kStates[] = {
    {"rounding upward", [] { std::fesetround(FE_UPWARD); }, -20, 20, -20, 20},
#if defined(FLOAT_STATE_TEST_X86)
    // Sums of subnormals, which DAZ reads as zero; products of about 2^-1000
    // and below, which FTZ flushes.
    {"FTZ and DAZ", [] { _mm_setcsr(_mm_getcsr() | 0x8040u); }, -1074, -1040, -560, -480},
#endif
};

// Each of the plug-ins' ways to run a call: which one a call takes follows
// from its size.
struct Path {
  const char* name;
  const char* plugin;
  std::vector<int> dims;
};

const Path kPaths[] = {
    {"a plane in tiles", "summed_area_stack", {1080, 1920}},
    {"a worker per plane", "summed_area_stack", {600, 640, 3}},
    {"a worker for each of two planes", "summed_area_stack", {800, 700, 2}},
    {"the row split", "channel_products", {512, 512, 3}},
    {"summed_area_stack on the calling thread", "summed_area_stack", {64, 48, 3}},
    {"channel_products on the calling thread", "channel_products", {64, 48, 3}},
};

std::vector<double> reference(const Path& p, const std::vector<double>& in) {
  const std::int64_t planes = product_of(p.dims, 2);
  if (std::string(p.plugin) == "summed_area_stack") return summed_area_reference(in, p.dims[0], p.dims[1], planes);
  return channel_products_reference(in, p.dims[0], p.dims[1], planes);
}

TEST(FloatState, EveryThreadComputesInTheCallersState) {
  std::uint32_t seed = 7;
  for (const State& s : kStates) {
    for (const Path& p : kPaths) {
      SCOPED_TRACE(std::string(s.name) + ", " + p.name);
      const bool sums = std::string(p.plugin) == "summed_area_stack";
      const std::vector<double> in = spread_doubles(static_cast<std::size_t>(product_of(p.dims)), seed++,
                                                    sums ? s.sums_low : s.products_low,
                                                    sums ? s.sums_high : s.products_high);
      const standin::Array a = standin::make<double>(p.dims, in);
      const std::vector<double> in_default_state = reference(p, in);
      const InState state(s.set);
      const std::vector<double> want = reference(p, in);
      // Else the data would not show a thread that ignores the state.
      ASSERT_FALSE(same_bits(want, in_default_state));
      bool same = true;
      for (int round = 0; round < 3 && same; ++round) {
        const standin::CallResult r = call(p.plugin, {a.get()});
        ASSERT_FALSE(r.error) << *r.error;
        same = same_bits(standin::values<double>(r.out()), want);
        EXPECT_TRUE(same) << "round " << round;
      }
    }
  }
}

// Integers, whose sums and products are exact, but for a block of cells
// from (rows, columns) on in plane `plane` on, which hold `odd`: the cells
// of a share other than the calling thread's.
struct Flagged {
  const char* name;
  const char* plugin;
  std::vector<int> dims;
  int row, column, plane;
  double odd;
};

const Flagged kFlagged[] = {
    {"channel_products, the last pixels overflow", "channel_products", {512, 512, 3}, 0, 448, 0, 1e200},
    {"channel_products on the calling thread", "channel_products", {64, 48, 3}, 0, 40, 0, 1e200},
    {"the last tiles of a plane overflow", "summed_area_stack", {1080, 1920}, 900, 1700, 0, 1e307},
    {"the last tiles round", "summed_area_stack", {1080, 1920}, 900, 1700, 0, 0.1},
    {"the last plane rounds", "summed_area_stack", {600, 640, 3}, 0, 0, 2, 0.1},
    {"summed_area_stack on the calling thread", "summed_area_stack", {64, 48, 3}, 50, 40, 2, 1e307},
};

TEST(FloatState, TheCallersFlagsAreThoseOneThreadLeaves) {
  for (const Flagged& f : kFlagged) {
    SCOPED_TRACE(f.name);
    const Path p{f.name, f.plugin, f.dims};
    const int h = f.dims[0], w = f.dims[1];
    const std::int64_t planes = product_of(f.dims, 2);
    std::vector<double> in(static_cast<std::size_t>(product_of(f.dims)));
    std::mt19937 gen(11);
    for (std::int64_t k = 0; k < planes; ++k)
      for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r)
          in[static_cast<std::size_t>(r + h * (c + w * k))] =
              k >= f.plane && c >= f.column && r >= f.row ? f.odd : static_cast<double>(gen() % 64);
    const standin::Array a = standin::make<double>(f.dims, in);
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::vector<double> want = reference(p, in);
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    // Else the data would not show flags that a thread kept to itself.
    ASSERT_NE(raised, 0);
    for (int round = 0; round < 3; ++round) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const standin::CallResult r = call(p.plugin, {a.get()});
      const int after = std::fetestexcept(FE_ALL_EXCEPT);
      ASSERT_FALSE(r.error) << *r.error;
      EXPECT_TRUE(same_bits(standin::values<double>(r.out()), want));
      EXPECT_EQ(after, raised) << "round " << round;
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
