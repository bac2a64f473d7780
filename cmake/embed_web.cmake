# Writes OUTPUT, a C++ table of every file of WEB_DIR (name, content type,
# bytes), for the service's web page. Run by the build whenever a file there changes.
file(GLOB_RECURSE files RELATIVE ${WEB_DIR} ${WEB_DIR}/*)
list(SORT files)
set(arrays "")
set(rows "")
set(index 0)
foreach(name IN LISTS files)
  get_filename_component(suffix ${name} LAST_EXT)
  string(TOLOWER "${suffix}" suffix)
  if(suffix STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(suffix STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(suffix STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(suffix STREQUAL ".svg")
    set(type "image/svg+xml")
  elseif(suffix STREQUAL ".png")
    set(type "image/png")
  elseif(suffix STREQUAL ".ico")
    set(type "image/x-icon")
  elseif(suffix STREQUAL ".json")
    set(type "application/json")
  else()
    set(type "application/octet-stream")
  endif()
  file(READ ${WEB_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # An empty file still needs an array of one byte.
  if(size EQUAL 0)
    set(bytes "0")
  endif()
  string(APPEND arrays "const unsigned char file_${index}[] = {${bytes}};\n")
  string(APPEND rows "    {\"${name}\", \"${type}\", file_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "${WEB_DIR} holds no file")
endif()
file(WRITE ${OUTPUT}.new "// Generated from web/ by cmake/embed_web.cmake; do not edit.
#include \"service/http_assets.h\"

namespace {
${arrays}
const HttpAsset kAssets[] = {
${rows}};
}  // namespace

std::span<const HttpAsset> http_assets() { return kAssets; }

const HttpAsset* find_http_asset(std::string_view name) {
  for (const HttpAsset& asset : kAssets)
    if (asset.name == name) return &asset;
  return nullptr;
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
