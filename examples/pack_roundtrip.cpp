// Packs a symmetric matrix with sympack and rebuilds it with symunpack, both
// loaded from their plug-in files through the stand-in host.
#include <cstdio>
#include <string>
#include <vector>

#include "standin/standin.hpp"

// The plug-ins' folder is the build's unless given; their files carry the
// platform's suffix (.mexa64, .mexw64).
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : MEXPLUGINS_PLUGIN_DIR;
  standin::Plugin sympack(dir + "/sympack" MEXPLUGINS_PLUGIN_SUFFIX);
  standin::Plugin symunpack(dir + "/symunpack" MEXPLUGINS_PLUGIN_SUFFIX);

  // A 3-by-3 covariance-like matrix, column-major.
  standin::Array a = standin::make<double>({3, 3}, {4, 2, 1, 2, 5, 3, 1, 3, 6});
  standin::CallResult packed = sympack.call(1, {a.get()});
  if (packed.error) return std::fprintf(stderr, "sympack: %s\n", packed.error->c_str()), 1;
  std::printf("sympack(A)      =");
  for (double v : standin::values<double>(packed.out())) std::printf(" %.4f", v);
  std::printf("\n");

  standin::Array n = standin::scalar(3.0);
  standin::CallResult back = symunpack.call(1, {packed.out(), n.get()});
  if (back.error) return std::fprintf(stderr, "symunpack: %s\n", back.error->c_str()), 1;
  const std::vector<double> m = standin::values<double>(back.out());
  std::printf("symunpack(v, 3) =\n");
  for (int r = 0; r < 3; ++r) std::printf("  %8.4f %8.4f %8.4f\n", m[r], m[r + 3], m[r + 6]);
  std::printf("(off-diagonal entries keep the weight 1.4142)\n");
  return 0;
}
