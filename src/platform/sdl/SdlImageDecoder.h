#pragma once
// PNG and JPEG decoding with SDL2_image. Other formats SDL2_image knows never reach it: a
// catalogue picture is one of those two, measured by the engine before it comes here.
#include "platform/image/ImageDecoder.h"

namespace sky {

// Needs no SDL subsystem started: decoding and converting surfaces is plain memory work, and a
// headless run that shows ads must not bring up video or the desktop bus.
class SdlImageDecoder : public ImageDecoder {
protected:
    Picture decodeMeasured(std::span<const uint8_t> bytes, const PictureHeader& header) const override;
};

}  // namespace sky
