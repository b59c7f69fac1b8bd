#include "fuzz/threaded_cases.hpp"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "channel_products/workers.hpp"
#include "frame/fanout.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/summed_area_reference.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace fuzz {
namespace {

// A signalling NaN that no rule produces: every cell of the output must be
// written, borders included.
constexpr std::uint64_t kUnwritten = 0x7ff4deadbeef0001u;

double from_bits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::uint64_t bits_of(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  return bits;
}

// The special values a spot or a cell may hold. The one NaN is the one the
// machine's arithmetic makes, infinity minus infinity: where two NaNs meet,
// which one survives is the compiler's choice of operand order.
// The values a spot or a cell may hold besides random ones. The one NaN is
// the one the machine's arithmetic makes, infinity minus infinity: where two
// NaNs meet, which one survives is the compiler's choice of operand order.
struct Specials {
  double value[kSpecialValues];
};

Specials make_specials() {
  volatile double inf = std::numeric_limits<double>::infinity();
  return {{0.0, -0.0, inf, -inf, inf - inf, std::numeric_limits<double>::denorm_min(),
           -3 * std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX, DBL_MIN, 1.0}};
}

double special_value(std::int32_t k) {
  static const Specials specials = make_specials();
  return specials.value[k % kSpecialValues];
}

std::uint64_t next(std::uint64_t& state) {  // splitmix64
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Full-mantissa values of both signs, exponents spread over the case's
// range (subnormals and overflowing sums at its widest), special values at
// the case's rate, then the spots. `planes` planes of h*w, one after the
// other.
std::vector<double> contents(const ThreadedCase& c, std::int64_t planes) {
  const std::int64_t plane = std::int64_t{c.h} * c.w;
  std::vector<double> v(static_cast<std::size_t>(plane * planes));
  std::uint64_t state = c.seed;
  const std::int32_t spread = std::max(0, c.exponent_spread);
  for (double& x : v) {
    const std::uint64_t r = next(state);
    if (static_cast<std::int32_t>(r & 255) < c.special_rate) {
      x = special_value(static_cast<std::int32_t>((r >> 8) % kSpecialValues));
      continue;
    }
    const std::uint64_t m = next(state);
    const double mantissa = 1.0 + static_cast<double>(m >> 12) * 0x1p-52;
    const std::int32_t e = static_cast<std::int32_t>((r >> 8) % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
    x = std::ldexp(mantissa, e) * (m & 1 ? -1.0 : 1.0);
  }
  for (std::int32_t k = 0; k < c.spot_count; ++k) {
    const Spot& s = c.spots[k];
    v[static_cast<std::size_t>(s.plane * plane + std::int64_t{s.column} * c.h + s.row)] = special_value(s.value);
  }
  return v;
}

// The seam's answers for the call that runs, and what it was asked. A
// started worker may ask for the next, so both are atomic.
std::atomic<std::uint32_t> refused_mask{0};
std::atomic<std::int32_t> asked{0};
std::atomic<std::int32_t> refusals{0};

bool refuse(std::int32_t id) {
  asked.fetch_add(1, std::memory_order_relaxed);
  const bool no = id >= 1 && id <= 32 && (refused_mask.load(std::memory_order_relaxed) >> (id - 1) & 1u);
  if (no) refusals.fetch_add(1, std::memory_order_relaxed);
  return no;
}

// The caller's floating-point state for as long as it lives: rounding,
// and on x86 flush-to-zero and denormals-are-zero.
class FloatingPointState {
 public:
  explicit FloatingPointState(const ThreadedCase& c) : rounding_(std::fegetround()) {
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    std::fesetround(modes[c.rounding & 3]);
#if defined(__x86_64__) || defined(__i386__)
    csr_ = _mm_getcsr();
    if (c.flush_denormals) _mm_setcsr(csr_ | 0x8040u);
#endif
  }
  ~FloatingPointState() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(csr_);
#endif
    std::fesetround(rounding_);
  }
  FloatingPointState(const FloatingPointState&) = delete;
  FloatingPointState& operator=(const FloatingPointState&) = delete;

 private:
  int rounding_;
  unsigned csr_ = 0;
};

// Where the output first departs from the reference, or nothing.
std::string first_difference(const std::vector<double>& got, const std::vector<double>& want, std::int64_t rows,
                             std::int64_t columns) {
  if (got.size() == want.size() && std::memcmp(got.data(), want.data(), got.size() * sizeof(double)) == 0) return {};
  std::size_t i = 0;
  while (i < got.size() && bits_of(got[i]) == bits_of(want[i])) ++i;
  std::size_t differing = 0;
  for (std::size_t j = i; j < got.size(); ++j) differing += bits_of(got[j]) != bits_of(want[j]);
  const std::int64_t plane = rows * columns;
  const std::int64_t at = static_cast<std::int64_t>(i);
  std::ostringstream out;
  out << differing << " of " << got.size() << " cells differ from the row-order reference; the first, plane "
      << at / plane << " row " << at % plane % rows << " column " << at % plane / rows << ": 0x" << std::hex
      << bits_of(got[i]) << " for 0x" << bits_of(want[i]) << (bits_of(got[i]) == kUnwritten ? " (never written)" : "");
  return out.str();
}

}  // namespace

std::int32_t columns_to_threshold(Target target, std::int32_t h, std::int32_t planes, std::int32_t stacks) {
  const std::int64_t goal = frame::kInlineCells;
  std::int64_t per_column = 0;
  std::int64_t fixed = 0;
  if (target == Target::channel_products) {
    // cells = h*w*stacks*(channels + pairs)
    per_column = std::int64_t{h} * stacks * (planes + std::int64_t{planes} * (planes + 1) / 2);
  } else {
    // cells = planes*(h*w + (h+1)*(w+1))
    per_column = std::int64_t{planes} * (2 * std::int64_t{h} + 1);
    fixed = std::int64_t{planes} * (std::int64_t{h} + 1);
  }
  const std::int64_t w = (goal - fixed + per_column - 1) / per_column;
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, w));
}

std::string run_case(const ThreadedCase& c, Observed& observed) {
  refused_mask.store(c.refused, std::memory_order_relaxed);
  asked.store(0, std::memory_order_relaxed);
  refusals.store(0, std::memory_order_relaxed);
  frame::fanout_seam::refuse_start = refuse;
  // The threads whatever else the machine runs: they are what this is for.
  frame::fanout_seam::load = [] { return 0.0; };
  frame::fanout_seam::path =
      c.target == Target::tiles_forced ? frame::fanout_seam::Path::threads : frame::fanout_seam::Path::by_size;

  std::string difference;
  if (c.target == Target::channel_products) {
    const std::vector<double> in = contents(c, std::int64_t{c.planes} * c.stacks);
    const channel_products::Job shape = channel_products::make_job(in.data(), c.h, c.w, c.planes, c.stacks);
    std::vector<double> out(static_cast<std::size_t>(shape.out_count), from_bits(kUnwritten));
    const channel_products::Job job = channel_products::make_job(in.data(), c.h, c.w, c.planes, c.stacks, out.data());
    observed.cells = job.cells;
    observed.streamed = job.stream;
    std::vector<double> want;
    {
      const FloatingPointState state(c);
      channel_products::run(job);
      want = testing_support::channel_products_reference(in, c.h, c.w, c.planes, c.stacks);
    }
    difference = first_difference(out, want, c.h, c.w);
  } else {
    const std::vector<double> in = contents(c, c.planes);
    const summed_area_stack::Job shape = summed_area_stack::make_job(in.data(), c.h, c.w, c.planes);
    std::vector<double> out(static_cast<std::size_t>(shape.out_cells), from_bits(kUnwritten));
    const summed_area_stack::Job job = summed_area_stack::make_job(in.data(), c.h, c.w, c.planes, out.data());
    observed.cells = job.cells;
    std::vector<double> want;
    {
      const FloatingPointState state(c);
      if (c.target == Target::tiles_forced) {
        summed_area_stack::run_in_tiles(job, c.band_rows, c.block_columns);
      } else {
        summed_area_stack::run(job);
      }
      want = testing_support::summed_area_reference(in, c.h, c.w, c.planes);
    }
    difference = first_difference(out, want, std::int64_t{c.h} + 1, std::int64_t{c.w} + 1);
  }

  frame::fanout_seam::refuse_start = nullptr;
  frame::fanout_seam::load = nullptr;
  frame::fanout_seam::path = frame::fanout_seam::Path::by_size;
  observed.starts_asked = asked.load(std::memory_order_relaxed);
  observed.refusals = refusals.load(std::memory_order_relaxed);
  return difference;
}

std::string describe(const ThreadedCase& c) {
  static const char* const targets[] = {"summed_area_stack", "channel_products", "summed_area_stack in tiles"};
  static const char* const roundings[] = {"to nearest", "upward", "downward", "toward zero"};
  std::ostringstream out;
  out << targets[static_cast<int>(c.target)] << " " << c.h << "x" << c.w << "x" << c.planes;
  if (c.target == Target::channel_products) out << " x" << c.stacks << " stacks";
  if (c.target == Target::tiles_forced) out << ", bands of " << c.band_rows << " rows, blocks of " << c.block_columns;
  out << ", refused starts mask " << static_cast<int>(c.refused) << ", rounding " << roundings[c.rounding & 3]
      << (c.flush_denormals ? ", FTZ+DAZ" : "") << ", seed " << c.seed << ", exponents within +-" << c.exponent_spread
      << ", specials " << c.special_rate << "/256, spots";
  for (std::int32_t k = 0; k < c.spot_count; ++k)
    out << " (" << c.spots[k].row << "," << c.spots[k].column << "," << c.spots[k].plane << ")=" << c.spots[k].value;
  return out.str();
}

}  // namespace fuzz
