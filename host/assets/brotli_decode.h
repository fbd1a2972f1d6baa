#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>

namespace ovix {

// Decompresses a complete brotli stream; nullopt when the stream is damaged or does not have the
// expected size.
std::optional<QByteArray> brotliDecode(std::string_view compressed, std::size_t expectedSize);

} // namespace ovix
