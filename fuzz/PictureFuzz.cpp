// Any bytes as a catalogue picture, measured and decoded as the game does it. Whatever they
// hold: the only error is DecodeError, and a picture that decodes has the size its header
// claims, within the caps, so the measure taken before decoding is the one the decoder used.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "platform/image/ImageDecoder.h"
#include "platform/sdl/SdlImageDecoder.h"

using namespace sky;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const SdlImageDecoder decoder;
    const std::span<const uint8_t> bytes(data, size);
    std::optional<PictureHeader> header;
    try {
        header = readPictureHeader(bytes);
    } catch (const DecodeError&) {
    }
    Picture picture;
    try {
        picture = decoder.decode(bytes);
    } catch (const DecodeError&) {
        return 0;
    }
    require(header.has_value(), "only a picture with a header is decoded");
    require(uint32_t(picture.width) == header->width && uint32_t(picture.height) == header->height,
            "a picture decodes to the size its header claims");
    require(std::max(header->width, header->height) <= kMaxPictureLongSide &&
                std::min(header->width, header->height) <= kMaxPictureShortSide,
            "a picture within the caps");
    require(picture.rgba.size() == size_t(picture.width) * size_t(picture.height) * 4, "four bytes a pixel");
    return 0;
}
