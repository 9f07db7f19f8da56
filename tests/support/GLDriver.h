// For a test that makes its own GL context with SDL. The window platform
// (engine::CreateWindowPlatform) keeps the GL driver's libraries loaded by itself; a bare SDL
// context does not, and SDL unloads Mesa's driver when video shuts down, leaving allocations that
// only the driver's globals pointed to: the leak checker would report them as leaks of an unknown
// module. Called once the context exists.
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
