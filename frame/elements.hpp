// Element classes and the rule that stores a double into an element.
// Host-free: the kernels use it on plain arrays.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/compiler.hpp"

namespace frame {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "IEEE 754 arithmetic is required for bit-identical results");

// The host's class identifiers for numeric arrays.
enum ClassId : int {
  kDouble = 6,
  kSingle = 7,
  kInt8 = 8,
  kUint8 = 9,
  kInt16 = 10,
  kUint16 = 11,
  kInt32 = 12,
  kUint32 = 13,
  kInt64 = 14,
  kUint64 = 15,
};

template <class T>
struct element_class;
#define FRAME_ELEMENT_CLASS(type_, id_)  \
  template <>                            \
  struct element_class<type_> {          \
    static constexpr ClassId id = id_;   \
  };
FRAME_ELEMENT_CLASS(double, kDouble)
FRAME_ELEMENT_CLASS(float, kSingle)
FRAME_ELEMENT_CLASS(std::int8_t, kInt8)
FRAME_ELEMENT_CLASS(std::uint8_t, kUint8)
FRAME_ELEMENT_CLASS(std::int16_t, kInt16)
FRAME_ELEMENT_CLASS(std::uint16_t, kUint16)
FRAME_ELEMENT_CLASS(std::int32_t, kInt32)
FRAME_ELEMENT_CLASS(std::uint32_t, kUint32)
FRAME_ELEMENT_CLASS(std::int64_t, kInt64)
FRAME_ELEMENT_CLASS(std::uint64_t, kUint64)
#undef FRAME_ELEMENT_CLASS

template <class T>
struct type_tag {
  using type = T;
};

template <class... Ts>
struct class_list {};

using numeric_classes = class_list<double, float, std::int8_t, std::uint8_t, std::int16_t,
                                   std::uint16_t, std::int32_t, std::uint32_t, std::int64_t,
                                   std::uint64_t>;
// The classes the matrix plug-ins accept: every numeric class but the 8-bit ones.
using matrix_classes = class_list<double, float, std::int16_t, std::uint16_t, std::int32_t,
                                  std::uint32_t, std::int64_t, std::uint64_t>;

// Runs f(type_tag<T>{}) for the T of `list` whose class is `id`; false when
// `id` names none of them.
template <class... Ts, class F>
bool visit_class(class_list<Ts...>, int id, F&& f) {
  return ((id == element_class<Ts>::id ? (f(type_tag<Ts>{}), true) : false) || ...);
}

// Truncation toward zero with the value x86's truncating conversion gives
// for NaN and out-of-range inputs (the most negative value), without the
// undefined behaviour of a C++ cast outside the range.
inline std::int32_t truncate_to_int32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

inline std::int64_t truncate_to_int64(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Widening for arithmetic: exact up to 32 bits, nearest (ties to even) for 64.
template <class T>
inline double to_double(T v) {
  return static_cast<double>(v);
}

template <class T>
inline T element_from_double(double v) {
  if constexpr (std::is_same_v<T, double>) {
    return v;
  } else if constexpr (std::is_same_v<T, float>) {
    return static_cast<float>(v);
  } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t>) {
    return static_cast<T>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(truncate_to_int32(v))));
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return truncate_to_int32(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncate_to_int64(v)));
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return truncate_to_int64(v);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    constexpr double two63 = 9223372036854775808.0;
    if (v < two63) return static_cast<std::uint64_t>(truncate_to_int64(v));
    // From 2^63 on (and NaN): subtract 2^63, truncate, add it back; at 2^64
    // and beyond the truncation gives 2^63 and the sum wraps to 0.
    return static_cast<std::uint64_t>(truncate_to_int64(v - two63)) + (std::uint64_t{1} << 63);
  } else {
    static_assert(sizeof(T) == 0, "no storage rule for this element type");
  }
}

}  // namespace frame
