/*
 * Guards the backend with checks that run from cheap to costly: file length, then the header's
 * dimensions, then the JPEG scan count. A backend's decodeMeasured is reached only after measure
 * returns a header, since each failed check throws first.
 */
#include "platform/image/ImageDecoder.h"

#include <algorithm>
#include <string>

namespace sky {

void ImageDecoder::checkFileBytes(uintmax_t bytes) {
    if (bytes > kMaxPictureFileBytes)
        throw DecodeError("the image file is " + std::to_string(bytes) + " bytes, over the " +
                          std::to_string(kMaxPictureFileBytes) + " byte cap");
}

Picture ImageDecoder::decode(std::span<const uint8_t> bytes) const { return decodeMeasured(bytes, measure(bytes)); }

PictureHeader ImageDecoder::measure(std::span<const uint8_t> bytes) {
    checkFileBytes(bytes.size());
    const PictureHeader header = readPictureHeader(bytes);
    if (header.width == 0 || header.height == 0) throw DecodeError("the picture's header gives it no size");
    // Sorting the sides makes the cap ignore orientation: 2160x3840 passes just as 3840x2160 does,
    // while 2200x2200 fails on its short side.
    const uint32_t longSide = std::max(header.width, header.height), shortSide = std::min(header.width, header.height);
    if (longSide > kMaxPictureLongSide || shortSide > kMaxPictureShortSide)
        throw DecodeError("the picture is " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                          " pixels, over the " + std::to_string(kMaxPictureLongSide) + "x" +
                          std::to_string(kMaxPictureShortSide) + " cap");
    // Exactly 64 scans still pass.
    if (header.format == PictureFormat::Jpeg && countJpegScans(bytes, kMaxJpegScans) > kMaxJpegScans)
        throw DecodeError("the JPEG has more than " + std::to_string(kMaxJpegScans) + " scans");
    return header;
}

}  // namespace sky
