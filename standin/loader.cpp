// Loading a plug-in file and calling it the way a host does.
#include <algorithm>
#include <cstring>

#include "standin/state.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace standin {
namespace {

#if defined(_WIN32)
void* open_library(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* find_symbol(void* lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
void close_library(void* lib) { FreeLibrary(static_cast<HMODULE>(lib)); }
std::string load_error() { return "error " + std::to_string(GetLastError()); }
#else
// RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in the middle
// of a call. RTLD_LOCAL keeps one plug-in's exports, such as mexFunction, out of the symbol
// lookups of others.
void* open_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* find_symbol(void* lib, const char* name) { return dlsym(lib, name); }
void close_library(void* lib) { dlclose(lib); }
std::string load_error() {
  const char* e = dlerror();
  return e != nullptr ? e : "unknown error";
}
#endif

// Copies the raw bytes, the real block first and then the imaginary one: a complex 2-by-3 double
// gives 48 + 48 = 96 bytes. Comparing bytes, not values, keeps an untouched NaN equal to itself.
std::vector<unsigned char> snapshot(const mxArray_tag* a) {
  const std::size_t bytes = static_cast<std::size_t>(numel(a)) * element_width(class_of(a));
  std::vector<unsigned char> copy(bytes * (is_complex(a) ? 2 : 1));
  if (bytes > 0) {
    std::memcpy(copy.data(), real_data(a), bytes);
    if (is_complex(a)) std::memcpy(copy.data() + bytes, imag_data(a), bytes);
  }
  return copy;
}

using Entry = void (*)(int, mxArray_tag**, int, const mxArray_tag**);

#if !defined(_WIN32)
// The landing point of the host's jumping exits. Nothing here has a
// destructor, and it is kept out of line so that no caller's locals share
// the frame a jump returns to.
__attribute__((noinline)) void enter_with_jumps(Entry entry, int nlhs, mxArray_tag** plhs, int nrhs,
                                                const mxArray_tag** prhs) {
  sigjmp_buf target;
  // The direct call returns 0 and goes on; a jump lands here with 1. The target is already cleared
  // then, because leave_call does that before jumping.
  if (sigsetjmp(target, 1) != 0) return;
  detail::set_exit_target(&target);
  entry(nlhs, plhs, nrhs, prhs);
  // The buffer lives in this frame, so the pointer to it must be gone before a normal return.
  detail::set_exit_target(nullptr);
}
#else
[[noreturn]] void enter_with_jumps(Entry, int, mxArray_tag**, int, const mxArray_tag**) {
  std::abort();  // set_exit_mode refuses jumps here
}
#endif

}  // namespace

Plugin::Plugin(const std::string& path) {
  handle_ = open_library(path);
  if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + load_error());
  entry_ = reinterpret_cast<decltype(entry_)>(find_symbol(handle_, "mexFunction"));
  version_ = reinterpret_cast<decltype(version_)>(find_symbol(handle_, "mexfilerequiredapiversion"));
  if (entry_ == nullptr || version_ == nullptr) {
    // The destructor does not run for a constructor that throws, so the library is closed by hand.
    close_library(handle_);
    throw std::runtime_error(path + " lacks the plug-in exports");
  }
}

Plugin::~Plugin() { close_library(handle_); }

std::pair<unsigned, unsigned> Plugin::api_version() const {
  unsigned release = 0, api = 0;
  version_(&release, &api);
  return {release, api};
}

CallResult Plugin::call(int nlhs, const std::vector<const mxArray_tag*>& inputs, bool check_inputs) const {
  std::vector<std::vector<unsigned char>> before;
  if (check_inputs)
    for (const mxArray_tag* a : inputs) before.push_back(snapshot(a));

  // One slot exists even for nlhs = 0, so a plug-in may still store a first output; it is told the
  // real nlhs.
  std::vector<mxArray_tag*> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
  // The plug-in gets a copy of the pointer list, so changing an entry does not alter the caller's
  // vector.
  std::vector<const mxArray_tag*> prhs(inputs);
  CallResult result;
  const int nrhs = static_cast<int>(prhs.size());
  const mxArray_tag** rhs = prhs.empty() ? nullptr : prhs.data();
  detail::begin_call();
  if (exit_mode() == ExitMode::kJump) {
    enter_with_jumps(entry_, nlhs, plhs.data(), nrhs, rhs);
  } else {
    try {
      entry_(nlhs, plhs.data(), nrhs, rhs);
    } catch (const HostError& e) {
      result.error = e.message;
    }
  }
  detail::CallRecord record = detail::end_call();
  // A thrown exit has already set the error in the handler above; a jumping one skips that and
  // leaves its message in the record.
  if (record.error) result.error = std::move(record.error);

  // With check_inputs off, before is empty and nothing is compared.
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (snapshot(inputs[i]) != before[i]) {
      std::fprintf(stderr, "stand-in host: input %zu was written by the plug-in\n", i);
      std::abort();
    }
  }
  // Slots keep what the plug-in stored; arrays it created but did not store
  // are freed, as a host frees a call's temporaries.
  for (mxArray_tag* a : plhs) {
    // An input returned as an output also fails this test; accepting it would give the array a
    // second owner. Empty slots are allowed.
    if (a != nullptr && std::find(record.created.begin(), record.created.end(), a) == record.created.end()) {
      std::fprintf(stderr, "stand-in host: an output slot holds an array the plug-in did not create\n");
      std::abort();
    }
  }
  for (mxArray_tag* a : record.created)
    if (std::find(plhs.begin(), plhs.end(), a) == plhs.end()) destroy_array(a);
  // From here the result owns the stored arrays and frees them through ArrayDeleter.
  for (mxArray_tag* a : plhs) result.outputs.emplace_back(a);
  result.printed = std::move(record.printed);
  // Counts every array recorded during the call, including those just freed.
  result.arrays_created = static_cast<int>(record.created.size());
  return result;
}

}  // namespace standin
