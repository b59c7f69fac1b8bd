// Runs fixed inputs through the named plug-ins and writes inputs, outputs
// and printed text to a file, every element's bytes in hex, so that the
// builds for two platforms can be compared byte for byte:
//   plugin_dump FILE PLUGIN...
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support.hpp"

namespace {

using namespace testing_support;

struct Case {
  std::string label;
  std::vector<standin::Array> inputs;
};

std::string shape(const std::vector<int>& dims) {
  std::string s;
  for (int d : dims) s += (s.empty() ? "" : "x") + std::to_string(d);
  return s;
}

std::uint32_t next_seed() {
  static std::uint32_t seed = 1000;
  return ++seed;
}

std::vector<Case> sympack_cases() {
  std::vector<Case> cases;
  for_each_matrix_class([&](auto tag) {
    using T = typename decltype(tag)::type;
    for (const std::vector<int>& dims : {std::vector<int>{7, 7}, {5, 9}, {0, 0}}) {
      Case c{"class " + std::to_string(standin::class_for<T>::id) + " " + shape(dims), {}};
      c.inputs.push_back(random_array<T>(dims, next_seed()));
      cases.push_back(std::move(c));
    }
  });
  return cases;
}

std::vector<Case> symunpack_cases() {
  std::vector<Case> cases;
  for_each_matrix_class([&](auto tag) {
    using T = typename decltype(tag)::type;
    // A packed column, a matrix holding as many elements, and a row longer
    // than the order needs, which warns.
    for (const std::vector<int>& dims : {std::vector<int>{28, 1}, {4, 7}, {1, 30}}) {
      Case c{"class " + std::to_string(standin::class_for<T>::id) + " " + shape(dims) + " n 7", {}};
      c.inputs.push_back(random_array<T>(dims, next_seed()));
      c.inputs.push_back(standin::scalar<T>(7));
      cases.push_back(std::move(c));
    }
  });
  return cases;
}

// The threaded plug-ins take double stacks: channel counts below, at and
// above the four workers, and a plain matrix; a plane large enough for
// threads (summed_area_stack cuts it into tiles) and planes of 512 rows,
// whose columns lie 4 KiB apart.
std::vector<Case> stack_cases() {
  std::vector<Case> cases;
  for (const std::vector<int>& dims :
       {std::vector<int>{37, 23, 3}, {16, 9}, {5, 4, 6}, {9, 1, 9}, {1024, 1024}, {512, 70, 2}}) {
    Case c{shape(dims), {}};
    c.inputs.push_back(random_array<double>(dims, next_seed()));
    cases.push_back(std::move(c));
  }
  return cases;
}

const std::map<std::string, std::function<std::vector<Case>()>>& inputs_by_plugin() {
  static const std::map<std::string, std::function<std::vector<Case>()>> table = {
      {"sympack", sympack_cases},
      {"symunpack", symunpack_cases},
      {"summed_area_stack", stack_cases},
      {"channel_products", stack_cases},
  };
  return table;
}

// Arrays larger than this are written as a digest of their bytes.
constexpr std::int64_t kMostWrittenElements = 4096;

// FNV-1a, 64 bits: any changed byte changes it.
std::uint64_t digest(const unsigned char* bytes, std::size_t n) {
  std::uint64_t h = 14695981039346656037u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211u;
  return h;
}

void write_array(std::FILE* f, const char* role, const mxArray_tag* a) {
  const int cls = standin::class_of(a);
  std::fprintf(f, "%s class %d dims %s\n", role, cls, shape(standin::dims_of(a)).c_str());
  const std::size_t width = standin::element_width(cls);
  const auto* bytes = static_cast<const unsigned char*>(standin::real_data(a));
  if (standin::numel(a) > kMostWrittenElements) {
    std::fprintf(f, "fnv1a64 %016llx\n",
                 static_cast<unsigned long long>(digest(bytes, static_cast<std::size_t>(standin::numel(a)) * width)));
    return;
  }
  for (std::int64_t i = 0; i < standin::numel(a); ++i) {
    for (std::size_t b = 0; b < width; ++b) std::fprintf(f, "%02x", bytes[static_cast<std::size_t>(i) * width + b]);
    std::fputc('\n', f);
  }
}

std::string escaped(const std::string& text) {
  std::string s;
  for (char ch : text) s += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  return s;
}

// Writes one plug-in's cases; 1 when one of them failed.
int dump(std::FILE* f, const std::string& name, const std::vector<Case>& cases) {
  int status = 0;
  for (const Case& c : cases) {
    std::fprintf(f, "== %s %s\n", name.c_str(), c.label.c_str());
    for (const standin::Array& a : c.inputs) write_array(f, "input", a.get());
    const standin::CallResult r = call(name, pointers(c.inputs));
    if (r.error) {
      std::fprintf(stderr, "plugin_dump: %s %s: %s\n", name.c_str(), c.label.c_str(), r.error->c_str());
      status = 1;
      continue;
    }
    write_array(f, "output", r.out());
    std::fprintf(f, "printed \"%s\"\n", escaped(r.printed).c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: plugin_dump FILE PLUGIN...\n");
    return 2;
  }
  // Binary mode: the same bytes on every platform, no CRLF.
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "plugin_dump: cannot write %s\n", argv[1]);
    return 1;
  }
  int status = 0;
  for (int p = 2; p < argc; ++p) {
    const std::string name = argv[p];
    const auto inputs = inputs_by_plugin().find(name);
    if (inputs == inputs_by_plugin().end()) {
      std::fprintf(stderr, "plugin_dump: no fixed inputs for %s: add them to tests/plugin_dump.cpp\n", name.c_str());
      status = 1;
      continue;
    }
    try {
      status |= dump(f, name, inputs->second());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "plugin_dump: %s: %s\n", name.c_str(), e.what());
      status = 1;
    }
  }
  if (std::fclose(f) != 0) status = 1;
  return status;
}
