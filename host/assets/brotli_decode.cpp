/*
 * Decodes a whole brotli stream in one call into a buffer of exactly the expected size.
 */
#include "assets/brotli_decode.h"

#include <brotli/decode.h>

namespace ovix {

std::optional<QByteArray> brotliDecode(std::string_view compressed, std::size_t expectedSize)
{
    QByteArray out(static_cast<qsizetype>(expectedSize), Qt::Uninitialized);
    std::size_t decodedSize = expectedSize;
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        compressed.size(), reinterpret_cast<const uint8_t *>(compressed.data()), &decodedSize,
        reinterpret_cast<uint8_t *>(out.data()));
    // A stream that decodes to fewer bytes than expected is refused by the size check, not by the
    // decoder.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != expectedSize)
        return std::nullopt;
    return out;
}

} // namespace ovix
