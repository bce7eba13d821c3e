// The SDL backend decodes real pictures up to the caps and is never handed one past them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sdl/SdlImageDecoder.h"
#include "support/PictureBytes.h"

namespace sky::test {
namespace {

TEST(SdlImageDecoder, RealPicturesAtTheCapsDecodeAndPastThemDoNot) {
    const SdlImageDecoder decoder;
    for (auto [w, h] : {std::pair{3840u, 1u}, std::pair{1u, 3840u}}) {
        const Picture p = decoder.decode(bytesOf(pngOfZeros(w, h)));
        EXPECT_EQ(p.width, int(w));
        EXPECT_EQ(p.height, int(h));
        ASSERT_EQ(p.rgba.size(), size_t(w) * h * 4);
        EXPECT_EQ(p.rgba[0] + p.rgba[1] + p.rgba[2], 0) << "black";
        EXPECT_EQ(p.rgba[3], 255);
    }
    // This one took 3.5 GB and crashed inside the PNG library.
    EXPECT_THROW(decoder.decode(bytesOf(pngOfZeros(30000, 30000))), DecodeError);
    EXPECT_THROW(decoder.decode(bytesOf(pngOfZeros(3841, 1))), DecodeError);
}

}  // namespace
}  // namespace sky::test
