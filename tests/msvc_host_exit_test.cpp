// The plug-ins under the stand-in host built by Microsoft's rules
// (host/msvc), whose error call and refused creation throw C++ exceptions of
// Microsoft's kind, as the real Windows host's do: those pass the plug-ins'
// GCC frames without running a destructor or entering a catch. Every
// message must arrive unchanged all the same, and thousands of exits must
// leave the process's heaps where they were.
//
// This program sits beside that host's libmx.dll and libmex.dll, so the
// plug-ins bind those; it links nothing of the other stand-in host.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/exit_cases.hpp"
#include "tests/heap.hpp"

namespace exit_cases {
void PrintTo(const Case& c, std::ostream* os) { *os << c.plugin << ", " << c.kind; }
}  // namespace exit_cases

namespace {

using testing_support::heap_in_use;

using exit_cases::Case;
using exit_cases::Input;

struct Array;  // the host's mxArray, opaque here
using Entry = void (*)(int, Array**, int, const Array**);

constexpr int kExits = 3000;
constexpr int kWarmUp = 50;

std::string program_dir() {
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

MsvcHost& host() {
  static MsvcHost h;
  return h;
}

// Each plug-in is loaded once, as a host keeps it loaded; its libmx.dll must
// be this host's. MEXPLUGINS_PLUGIN_DIR may name another build's plug-ins.
Entry plugin(const std::string& name) {
  static std::vector<std::pair<std::string, Entry>> loaded;
  for (const auto& [n, e] : loaded)
    if (n == name) return e;
  const char* dir = std::getenv("MEXPLUGINS_PLUGIN_DIR");
  const std::string path = std::string(dir != nullptr ? dir : MEXPLUGINS_PLUGIN_DIR) + "/" + name + MEXPLUGINS_PLUGIN_SUFFIX;
  HMODULE lib = LoadLibraryA(path.c_str());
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

std::vector<Owned> make_inputs(const std::vector<Input>& inputs) {
  std::vector<Owned> in;
  for (const Input& i : inputs) {
    in.emplace_back(host().make_array(i.cls, static_cast<int>(i.dims.size()), i.dims.data()));
    if (!in.back()) ADD_FAILURE() << "the host could not make an input";
    std::int64_t n = 1;
    for (int d : i.dims) n *= d;
    if (i.cls == exit_cases::kDouble && n > 0) host().data(in.back().get())[0] = i.first;
  }
  return in;
}

struct Outcome {
  std::string message;  // "" when the plug-in returned
  std::vector<int> dims;  // of the output, when there is one
  std::string printed;
  int created = 0;
};

Outcome run(Entry entry, int nlhs, const std::vector<Owned>& inputs) {
  std::vector<const Array*> prhs;
  for (const Owned& a : inputs) prhs.push_back(a.get());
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

// A lost exit leaks a plug-in's few dimensions; the measure must see that.
TEST(MsvcHostHeap, SeesBlocksOfTheSizeAnExitWouldLose) {
  std::vector<void*> blocks(kExits, nullptr);
  const std::int64_t before = heap_in_use();
  for (void*& b : blocks) b = std::malloc(32);
  const std::int64_t grown = heap_in_use() - before;
  for (void* b : blocks) std::free(b);
  EXPECT_GE(grown, std::int64_t{kExits} * 32);
  EXPECT_LE(heap_in_use() - before, 1024);
}

struct Valid {
  const char* plugin;
  std::vector<Input> inputs;
  std::vector<int> dims;
  const char* printed;
};

// The host does what a host does: the plug-ins' outputs and prints reach it.
TEST(MsvcHost, CarriesValidCalls) {
  const Valid calls[] = {
      {"sympack", {{exit_cases::kDouble, {3, 3}}}, {6, 1}, ""},
      {"symunpack", {{exit_cases::kDouble, {6, 1}}, {exit_cases::kDouble, {1, 1}, 3.0}}, {3, 3}, ""},
      {"symunpack", {{exit_cases::kDouble, {7, 1}}, {exit_cases::kDouble, {1, 1}, 3.0}}, {3, 3}, messages::kWarning},
      {"summed_area_stack", {{exit_cases::kDouble, {2, 3, 1, 1}}}, {3, 4}, ""},
      {"channel_products", {{exit_cases::kDouble, {2, 2, 2}}}, {2, 2, 3}, ""},
  };
  for (const Valid& v : calls) {
    SCOPED_TRACE(v.plugin);
    const Entry entry = plugin(v.plugin);
    if (entry == nullptr) continue;
    const Outcome o = run(entry, 1, make_inputs(v.inputs));
    EXPECT_EQ(o.message, "");
    EXPECT_EQ(o.dims, v.dims);
    EXPECT_EQ(o.printed, v.printed);
    EXPECT_EQ(o.created, 1);
  }
}

class MsvcHostExits : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { host().set_memory_limit(0); }
};

TEST_P(MsvcHostExits, ReachTheUserUnchangedAndLeaveTheHeapFlat) {
  const Case& c = GetParam();
  const Entry entry = plugin(c.plugin);
  if (entry == nullptr) GTEST_SKIP() << c.plugin << " is not built";
  const std::vector<Owned> in = make_inputs(c.inputs);
  host().set_memory_limit(c.host_memory);

  auto exit_once = [&] {
    const Outcome o = run(entry, c.nlhs, in);
    if (o.message != c.message || o.created != 0 || !o.printed.empty()) {
      ADD_FAILURE() << "got \"" << o.message << "\", " << o.created << " arrays created";
      return false;
    }
    return true;
  };
  for (int i = 0; i < kWarmUp; ++i) {
    if (!exit_once()) return;
  }
  const std::int64_t before = heap_in_use();
  for (int i = 0; i < kExits; ++i) {
    if (!exit_once()) return;
  }
  // Any block lost per exit shows thousands of times over.
  EXPECT_LE(heap_in_use() - before, 1024) << "heap in use grew over " << kExits << " exits";
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.plugin) + "_" + info.param.kind;
}

INSTANTIATE_TEST_SUITE_P(Table, MsvcHostExits, ::testing::ValuesIn(exit_cases::cases()), case_name);

}  // namespace
