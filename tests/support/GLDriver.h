// Mesa's GL driver leaves a few allocations behind when it is unloaded, and the leak checker can
// then no longer tell whose they are. Keeping the driver's libraries loaded lets a test binary's
// leak suppressions name them; what the driver allocates is not ours to free.
#pragma once
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace testgl {

inline void PinDriverLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        std::string n = info->dlpi_name ? info->dlpi_name : "";
        for (const char* part : {"_dri.so", "libEGL_mesa", "libglapi", "libLLVM", "libgallium"})
          if (n.find(part) != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(n);
        return 0;
      },
      &names);
  for (const std::string& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace testgl
