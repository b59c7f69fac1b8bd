// The client of the stand-in host built by Microsoft's rules (standin/msvc):
// its libraries bound through their C interfaces, plug-ins loaded beside
// them, inputs made and calls run through its entry helper. A program that
// includes this sits beside that host's libmx.dll and libmex.dll, so the
// plug-ins bind those; it links nothing of the other stand-in host.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/exit_cases.hpp"
#include "tests/host_calls.hpp"

namespace msvc_client {

struct Array;  // the host's mxArray, opaque here
using Entry = void (*)(int, Array**, int, const Array**);

inline std::string program_dir() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of("\\/") + 1);
}

template <class F>
void bind(HMODULE lib, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  if (f == nullptr) {
    std::fprintf(stderr, "the MSVC stand-in host lacks %s\n", name);
    std::abort();
  }
}

// The host's libraries and its entry helper, through their C interfaces.
struct MsvcHost {
  HMODULE mx = nullptr;
  Array* (*make_array)(int cls, int ndim, const int* dims) = nullptr;
  void (*destroy_array)(Array*) = nullptr;
  void (*set_memory_limit)(std::size_t) = nullptr;
  int (*free_created)() = nullptr;
  double* (*data)(const Array*) = nullptr;
  int (*ndims)(const Array*) = nullptr;
  const int* (*dims)(const Array*) = nullptr;
  const char* (*printed)() = nullptr;
  void (*clear_printed)() = nullptr;
  const char* (*call)(Entry, int, Array**, int, const Array**) = nullptr;

  MsvcHost() {
    const std::string dir = program_dir();
    mx = LoadLibraryA((dir + "libmx.dll").c_str());
    HMODULE mex = LoadLibraryA((dir + "libmex.dll").c_str());
    HMODULE entry = LoadLibraryA((dir + "msvc_entry.dll").c_str());
    if (mx == nullptr || mex == nullptr || entry == nullptr) {
      std::fprintf(stderr, "cannot load the MSVC stand-in host from %s: error %lu\n", dir.c_str(), GetLastError());
      std::abort();
    }
    bind(mx, "standin_make_array", make_array);
    bind(mx, "standin_destroy_array", destroy_array);
    bind(mx, "standin_set_memory_limit", set_memory_limit);
    bind(mx, "standin_free_created", free_created);
    bind(mx, "mxGetPr", data);
    bind(mx, "mxGetNumberOfDimensions_700", ndims);
    bind(mx, "mxGetDimensions_700", dims);
    bind(mex, "standin_printed", printed);
    bind(mex, "standin_clear_printed", clear_printed);
    bind(entry, "standin_msvc_call", call);
  }
};

inline MsvcHost& host() {
  static MsvcHost h;
  return h;
}

// Each plug-in is loaded once, as a host keeps it loaded; its libmx.dll must
// be this host's. Null when the plug-in is not built.
inline Entry plugin(const std::string& name) {
  static std::vector<std::pair<std::string, Entry>> loaded;
  for (const auto& [n, e] : loaded)
    if (n == name) return e;
  HMODULE lib = LoadLibraryA(testing_support::plugin_path(name).c_str());
  if (lib == nullptr) return nullptr;
  if (GetModuleHandleA("libmx.dll") != host().mx) {
    std::fprintf(stderr, "%s bound another libmx.dll than the MSVC stand-in host's\n", name.c_str());
    std::abort();
  }
  Entry e = nullptr;
  bind(lib, "mexFunction", e);
  loaded.emplace_back(name, e);
  return e;
}

struct ArrayDeleter {
  void operator()(Array* a) const { host().destroy_array(a); }
};
using Owned = std::unique_ptr<Array, ArrayDeleter>;

inline std::vector<Owned> make_inputs(const std::vector<exit_cases::Input>& inputs) {
  return exit_cases::make_inputs(
      inputs,
      [](int cls, const std::vector<int>& dims) {
        Owned a(host().make_array(cls, static_cast<int>(dims.size()), dims.data()));
        if (!a) {
          std::fprintf(stderr, "the MSVC stand-in host could not make an input\n");
          std::abort();
        }
        return a;
      },
      [](const Owned& a) { return host().data(a.get()); });
}

struct Outcome {
  std::string message;  // "" when the plug-in returned
  std::vector<int> dims;  // of the output, when there is one
  std::string printed;
  int created = 0;
};

inline Outcome run(Entry entry, int nlhs, const std::vector<Owned>& inputs) {
  std::vector<const Array*> prhs = testing_support::pointers(inputs);
  Array* plhs[2] = {nullptr, nullptr};
  const char* message = host().call(entry, nlhs, plhs, static_cast<int>(prhs.size()), prhs.data());
  Outcome o;
  if (message != nullptr) o.message = message;
  if (plhs[0] != nullptr) {
    const int* d = host().dims(plhs[0]);
    o.dims.assign(d, d + host().ndims(plhs[0]));
  }
  o.printed = host().printed();
  host().clear_printed();
  o.created = host().free_created();  // the outputs too
  return o;
}

}  // namespace msvc_client
