#pragma once
// PNG and JPEG decoding with SDL2_image. Other formats SDL2_image knows are refused: a
// catalogue picture is one of those two, and nothing else should reach a decoder from the net.
#include "platform/image/ImageDecoder.h"

namespace sky {

// Needs no SDL subsystem started: decoding and converting surfaces is plain memory work, and a
// headless run that shows ads must not bring up video or the desktop bus.
class SdlImageDecoder : public ImageDecoder {
public:
    Picture decode(std::span<const uint8_t> bytes) const override;
};

}  // namespace sky
