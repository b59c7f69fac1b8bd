// Calls the project's own plug-in through the stand-in host that mexplugins
// provides, and checks its result.
#include <cstdio>

#include "standin/standin.hpp"

int main() {
  standin::Plugin triple(TRIPLE_FILE);
  const standin::Array x = standin::make<double>({1, 3}, {1, -2, 0.5});
  const standin::CallResult r = triple.call(1, {x.get()});
  if (r.error) return std::fprintf(stderr, "triple: %s\n", r.error->c_str()), 1;
  const auto* y = static_cast<const double*>(standin::real_data(r.out()));
  if (standin::dims_of(r.out()) != std::vector<int>{1, 3} || y[0] != 3 || y[1] != -6 || y[2] != 1.5)
    return std::fprintf(stderr, "triple: a wrong result\n"), 1;
  std::printf("triple([1 -2 0.5]) = [%g %g %g]\n", y[0], y[1], y[2]);
  return 0;
}
