/* The plainest host: C, no threads, no C++ runtime of its own, only the host
 * libraries linked. It loads each plug-in binding every symbol at once and
 * asks its version, so that on an older system a plug-in that counts on a
 * library the host happens to have loaded fails here.
 *   load_plugins DIR SUFFIX name...   (MEXPLUGINS_PLUGIN_DIR overrides DIR) */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: load_plugins DIR SUFFIX name...\n");
    return 2;
  }
  const char* dir = getenv("MEXPLUGINS_PLUGIN_DIR");
  if (dir == NULL) dir = argv[1];
  int failed = 0;
  for (int i = 3; i < argc; ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s%s", dir, argv[i], argv[2]);
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      failed = 1;
      continue;
    }
    void (*version)(unsigned*, unsigned*) = NULL;
    void* sym = dlsym(lib, "mexfilerequiredapiversion");
    if (sym == NULL) {
      fprintf(stderr, "%s: no mexfilerequiredapiversion\n", path);
      failed = 1;
    } else {
      memcpy(&version, &sym, sizeof sym);
      unsigned release = 0, api = 0;
      version(&release, &api);
      printf("%s: release %u, interface 0x%08x\n", path, release, api);
    }
    dlclose(lib);
  }
  return failed;
}
