// The stand-in host: arrays, plug-in loading and calls, for tests and
// benchmarks. It behaves like a real host where plug-ins could tell the
// difference, and is stricter where that finds faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What libmx and libmex export; the rest of the stand-in imports it. Inside
// libmex the libmx functions it calls are declared exported too, which only
// marks a symbol defined in the same library.
#if defined(_WIN32)
#if defined(STANDIN_BUILDING_HOST)
#define STANDIN_API __declspec(dllexport)
#else
#define STANDIN_API __declspec(dllimport)
#endif
#else
#define STANDIN_API __attribute__((visibility("default")))
#endif

struct mxArray_tag;

namespace standin {

// What the host's error call throws: a gateway that catches it shows up as
// "Internal error" instead of its own message.
struct HostError {
  std::string message;
};

// How the host's error call and a refused creation leave the plug-in:
//  - kThrow: HostError, a C++ exception of the host's own runtime;
//  - kJump: a siglongjmp back to the call, which skips the plug-in's frames
//    without running anything of them, as a host built by another compiler
//    or leaving by longjmp does. Only where sigsetjmp exists (kJumpExits).
// The mode holds for the process until changed; a call keeps the mode it
// started with.
enum class ExitMode { kThrow, kJump };
#if defined(_WIN32)
inline constexpr bool kJumpExits = false;
#else
inline constexpr bool kJumpExits = true;
#endif
// Throws std::invalid_argument for kJump where kJumpExits is false.
STANDIN_API void set_exit_mode(ExitMode mode);
STANDIN_API ExitMode exit_mode();

STANDIN_API void destroy_array(mxArray_tag* a);
struct ArrayDeleter {
  void operator()(mxArray_tag* a) const { destroy_array(a); }
};
using Array = std::unique_ptr<mxArray_tag, ArrayDeleter>;

// Host class identifiers, as plug-ins see them.
enum : int {
  kUnknown = 0,
  kCell,
  kStruct,
  kLogical,
  kChar,
  kVoid,
  kDouble,
  kSingle,
  kInt8,
  kUint8,
  kInt16,
  kUint16,
  kInt32,
  kUint32,
  kInt64,
  kUint64,
  kFunction,
  kOpaque,
};

STANDIN_API std::size_t element_width(int cls);  // 0 for a non-numeric class

// A zero-filled array; `cls` may be any identifier, numeric or not, so that
// plug-ins can be fed classes they must refuse. Dimensions are kept as given.
STANDIN_API Array make_array(int cls, const std::vector<int>& dims, bool complex = false);

// Makes the host one that is short of memory: creating an array of more than
// `bytes` (both blocks of a complex one together) fails with the host's
// out-of-memory error. 0 lifts the limit. Lets fuzzers meet huge outputs
// without the machine having to hold them.
STANDIN_API void set_memory_limit(std::size_t bytes);

STANDIN_API int class_of(const mxArray_tag* a);
STANDIN_API std::vector<int> dims_of(const mxArray_tag* a);
STANDIN_API std::int64_t numel(const mxArray_tag* a);
STANDIN_API bool is_complex(const mxArray_tag* a);
// Makes the host report the array as sparse (its storage stays dense).
STANDIN_API void mark_sparse(mxArray_tag* a);
STANDIN_API void* real_data(const mxArray_tag* a);
STANDIN_API void* imag_data(const mxArray_tag* a);

template <class T>
struct class_for;
template <> struct class_for<double> { static constexpr int id = kDouble; };
template <> struct class_for<float> { static constexpr int id = kSingle; };
template <> struct class_for<std::int8_t> { static constexpr int id = kInt8; };
template <> struct class_for<std::uint8_t> { static constexpr int id = kUint8; };
template <> struct class_for<std::int16_t> { static constexpr int id = kInt16; };
template <> struct class_for<std::uint16_t> { static constexpr int id = kUint16; };
template <> struct class_for<std::int32_t> { static constexpr int id = kInt32; };
template <> struct class_for<std::uint32_t> { static constexpr int id = kUint32; };
template <> struct class_for<std::int64_t> { static constexpr int id = kInt64; };
template <> struct class_for<std::uint64_t> { static constexpr int id = kUint64; };

// An array of T's class holding `values` in column-major order.
template <class T>
Array make(const std::vector<int>& dims, const std::vector<T>& values) {
  Array a = make_array(class_for<T>::id, dims);
  if (static_cast<std::int64_t>(values.size()) != numel(a.get()))
    throw std::invalid_argument("value count does not match the dimensions");
  if (!values.empty()) std::memcpy(real_data(a.get()), values.data(), values.size() * sizeof(T));
  return a;
}

template <class T>
Array scalar(T v) {
  return make<T>({1, 1}, {v});
}

// The real elements of an array, read as T.
template <class T>
std::vector<T> values(const mxArray_tag* a) {
  std::vector<T> out(static_cast<std::size_t>(numel(a)));
  if (!out.empty()) std::memcpy(out.data(), real_data(a), out.size() * sizeof(T));
  return out;
}

struct CallResult {
  std::vector<Array> outputs;            // max(nlhs, 1) slots, null where unset
  std::optional<std::string> error;      // the message of the host's error call
  std::string printed;                   // everything printed through the host
  int arrays_created = 0;                // arrays the plug-in created in this call

  const mxArray_tag* out() const { return outputs.empty() ? nullptr : outputs[0].get(); }
};

// A plug-in file loaded by path.
class Plugin {
 public:
  explicit Plugin(const std::string& path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // `check_inputs` compares every input before and after the call and aborts
  // when the plug-in wrote to one; benchmarks turn it off.
  CallResult call(int nlhs, const std::vector<const mxArray_tag*>& inputs, bool check_inputs = true) const;
  // The two values of the plug-in's version export.
  std::pair<unsigned, unsigned> api_version() const;

 private:
  void* handle_ = nullptr;
  void (*entry_)(int, mxArray_tag**, int, const mxArray_tag**) = nullptr;
  void (*version_)(unsigned*, unsigned*) = nullptr;
};

}  // namespace standin
