#pragma once
// PNG files carried inside the module, found by the name the editor loads them by.
#include <cstddef>
#include <cstring>

struct module_resource {
  const char* name;
  const unsigned char* data;
  size_t size;
};

struct module_resource_table {
  const module_resource* entries = nullptr;
  size_t count = 0;

  const module_resource* Find(const char* name) const {
    if (!name) return nullptr;
    for (size_t i = 0; i < count; ++i)
      if (std::strcmp(entries[i].name, name) == 0) return &entries[i];
    return nullptr;
  }
};

// The instrument's own bitmaps (generated at build time from resources/img).
module_resource_table varnix_module_resources();
