#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ovix {

// One file of the built web client, brotli-compressed at build time.
struct EmbeddedFile {
    std::string_view path;        // absolute key, e.g. "/index.html" or "/assets/app.js"
    std::string_view compressed;  // brotli stream
    std::size_t originalSize;
};

// Provided by a source file that the build generates (tools/embed_client.cpp); the executable and
// the tests each link their own table.
std::span<const EmbeddedFile> embeddedClientFiles();

} // namespace ovix
