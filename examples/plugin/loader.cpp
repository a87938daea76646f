// Loads the plugin of examples/plugin with dlopen and prints the j-invariants its entry point
// computes for y^2 = x^3 + a x^2 + x, a = 0 (j = 1728) and a = 6 (j = 287496).
//   loader <path of iso254_plugin.so>
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

using entry_fn = int (*)(std::uint64_t a, char* out, std::size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: loader <plugin>\n");
    return 2;
  }
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "loader: %s\n", dlerror());
    return 1;
  }
  const auto entry = reinterpret_cast<entry_fn>(dlsym(plugin, "iso254_plugin_j_invariant"));
  if (entry == nullptr) {
    std::fprintf(stderr, "loader: %s\n", dlerror());
    return 1;
  }
  int status = 0;
  const std::uint64_t curves[] = {0, 6};
  for (const std::uint64_t a : curves) {
    char j[160];
    if (entry(a, j, sizeof j) != 0) {
      std::fprintf(stderr, "loader: the plugin failed for a = %llu\n",
                   static_cast<unsigned long long>(a));
      status = 1;
      continue;
    }
    std::printf("a = %llu: j = %s\n", static_cast<unsigned long long>(a), j);
  }
  dlclose(plugin);
  return status;
}
