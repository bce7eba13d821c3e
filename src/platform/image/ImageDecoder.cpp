/*
 * Turns away pictures by byte count and then by header, before the backend is asked for any
 * pixels.
 */
#include "platform/image/ImageDecoder.h"

#include <string>

namespace sky {

void ImageDecoder::checkFileBytes(uintmax_t bytes) {
    if (bytes > kMaxPictureFileBytes)
        throw DecodeError("the image file is " + std::to_string(bytes) + " bytes, over the " +
                          std::to_string(kMaxPictureFileBytes) + " byte cap");
}

Picture ImageDecoder::decode(std::span<const uint8_t> bytes) const {
    // Needs only the length, so it comes before any byte is parsed.
    checkFileBytes(bytes.size());
    const PictureHeader header = readPictureHeader(bytes);
    if (header.width == 0 || header.height == 0) throw DecodeError("the picture's header gives it no size");
    // Each side is tested alone: 4096x4096 passes, 4097x1 does not. Sides this small also fit
    // Picture's int fields.
    if (header.width > kMaxPictureSide || header.height > kMaxPictureSide)
        throw DecodeError("the picture is " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                          " pixels, over the " + std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide) +
                          " cap");
    return decodeMeasured(bytes, header);
}

}  // namespace sky
