// The web page's files, embedded at build time from the repository's web/
// folder (a table the build generates: name, content type, bytes).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

struct HttpAsset {
  std::string_view name;  // "index.html", "app.js"
  std::string_view content_type;
  const unsigned char* bytes;
  std::size_t size;
};

std::span<const HttpAsset> http_assets();

// The file called name; null when web/ held none.
const HttpAsset* find_http_asset(std::string_view name);
