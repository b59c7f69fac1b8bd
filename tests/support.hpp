// Shared helpers of the tests: plug-in paths, test data, the fan-out's seam.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/elements.hpp"
#include "frame/fanout.hpp"
#include "standin/standin.hpp"
#include "tests/host_calls.hpp"

namespace testing_support {

// Doubles with all 52 mantissa bits random, of both signs and magnitudes
// spread over 2^-20 to 2^20, so that any reordered sum changes bits.
inline std::vector<double> random_doubles(std::size_t n, std::uint32_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::vector<double> v(n);
  for (double& x : v) {
    const double mantissa = 1.0 + static_cast<double>(gen() >> 12) * 0x1p-52;
    x = std::ldexp(mantissa, exponent(gen)) * ((gen() & 1) ? -1.0 : 1.0);
  }
  return v;
}

// random_doubles with signed zeros, infinities, the machine's own NaN (that
// of infinity minus infinity, so every NaN a sum produces has its bits) and
// subnormals at every 89th element.
inline std::vector<double> mixed_doubles(std::size_t n, std::uint32_t seed) {
  std::vector<double> v = random_doubles(n, seed);
  volatile double inf = std::numeric_limits<double>::infinity();
  const double special[] = {0.0, -0.0, inf, -inf, inf - inf, std::numeric_limits<double>::denorm_min(),
                            -5 * std::numeric_limits<double>::denorm_min()};
  for (std::size_t i = seed % 89; i < n; i += 89) v[i] = special[(i / 89) % 7];
  return v;
}

// Random elements of an integer type, every bit pattern possible.
template <class T>
std::vector<T> random_elements(std::size_t n, std::uint32_t seed) {
  if constexpr (std::is_floating_point_v<T>) {
    std::vector<double> d = random_doubles(n, seed);
    return std::vector<T>(d.begin(), d.end());
  } else {
    std::mt19937_64 gen(seed);
    std::vector<T> v(n);
    for (T& x : v) x = static_cast<T>(gen());
    return v;
  }
}

// An array of T's class holding random elements.
template <class T>
standin::Array random_array(const std::vector<int>& dims, std::uint32_t seed) {
  standin::Array shape = standin::make_array(standin::class_for<T>::id, dims);
  return standin::make<T>(dims, random_elements<T>(static_cast<std::size_t>(standin::numel(shape.get())), seed));
}

// Calls f(frame::type_tag<T>{}) for each element type the matrix plug-ins
// take, in the order of the host's class identifiers.
template <class F>
void for_each_matrix_class(F&& f) {
  for (int id = standin::kDouble; id <= standin::kUint64; ++id) frame::visit_class(frame::matrix_classes{}, id, f);
}

// The product of dims[from], dims[from+1], ...: the elements of an array of
// these dimensions from 0, its planes from 2.
inline std::int64_t product_of(const std::vector<int>& dims, std::size_t from = 0) {
  std::int64_t n = 1;
  for (std::size_t k = from; k < dims.size(); ++k) n *= dims[k];
  return n;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline double bits_to_double(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline std::uint64_t double_bits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  return bits;
}

}  // namespace testing_support

namespace testing_support {

// Each plug-in is loaded once per test program, as a host keeps it loaded.
inline const standin::Plugin& plugin(const std::string& name) {
  static std::vector<std::pair<std::string, std::unique_ptr<standin::Plugin>>> loaded;
  for (auto& [n, p] : loaded)
    if (n == name) return *p;
  loaded.emplace_back(name, std::make_unique<standin::Plugin>(plugin_path(name)));
  return *loaded.back().second;
}

// A call with `nlhs` requested outputs, by default one.
inline standin::CallResult call(const std::string& name, const std::vector<const mxArray_tag*>& in,
                                int nlhs = 1) {
  return plugin(name).call(nlhs, in);
}

inline std::string error_of(const standin::CallResult& r) { return r.error.value_or("<no error>"); }

// Refuses the start of the worker threads `refuse` picks for as long as it
// lives, so that a failed assertion cannot leave the refusal set for the
// tests after it. For programs that link the fan-out in-process.
class RefusedStarts {
 public:
  explicit RefusedStarts(bool (*refuse)(std::int32_t id)) { frame::fanout_seam::refuse_start = refuse; }
  ~RefusedStarts() { frame::fanout_seam::refuse_start = nullptr; }
  RefusedStarts(const RefusedStarts&) = delete;
  RefusedStarts& operator=(const RefusedStarts&) = delete;
};

// Forces the thread path or the calling thread's whatever the work's size.
struct ForcedPath {
  explicit ForcedPath(frame::fanout_seam::Path p) { frame::fanout_seam::path = p; }
  ~ForcedPath() { frame::fanout_seam::path = frame::fanout_seam::Path::by_size; }
  ForcedPath(const ForcedPath&) = delete;
  ForcedPath& operator=(const ForcedPath&) = delete;
};

// Sets the system's load that the fan-out goes by while it lives: the
// threads that a call starts then follow from its size and the CPUs alone.
struct Load {
  explicit Load(double load) {
    value() = load;
    frame::fanout_seam::load = [] { return value(); };
  }
  ~Load() { frame::fanout_seam::load = nullptr; }
  static double& value() {
    static double v = 0;
    return v;
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
};

// Counts the thread starts asked for, refusing none, while it lives.
struct CountingStarts {
  CountingStarts() { asked() = 0; }
  static int& asked() {
    static int n = 0;
    return n;
  }
  RefusedStarts starts{[](std::int32_t) { return ++asked(), false; }};
};

}  // namespace testing_support
