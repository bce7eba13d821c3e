#pragma once
// PNG and JPEG decoding with SDL2_image. Other formats SDL2_image knows are refused: a
// catalogue picture is one of those two, and nothing else should reach a decoder from the net.
#include <memory>

#include "platform/image/ImageDecoder.h"

namespace sky {

class SdlContext;

class SdlImageDecoder : public ImageDecoder {
public:
    SdlImageDecoder();
    ~SdlImageDecoder() override;
    Picture decode(std::span<const uint8_t> bytes) const override;

private:
    std::unique_ptr<SdlContext> context_;
};

}  // namespace sky
