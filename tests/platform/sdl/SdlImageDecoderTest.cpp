// The SDL backend decodes real pictures up to the caps and is never handed one past them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sdl/SdlImageDecoder.h"
#include "support/PictureBytes.h"

namespace sky::test {
namespace {

using namespace std::string_literals;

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

TEST(SdlImageDecoder, APictureIsDecodedOnlyAsTheFormatItsHeaderWasReadAs) {
    // A JPEG's frame header claiming 306x272, whose segment holds an SVG, and nothing after it. By
    // the look of its bytes (no end marker, no NUL before "<svg") this is an SVG, which would be
    // drawn at the size it asks for: one that no measured header gave, 30000x30000 as easily.
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="3000">)"
                      R"(<rect width="3000" height="3000"/></svg>)";
    svg.resize(256, ' ');
    const std::string bytes = "\xff\xd8\xff\xc0\x01\x07\x08\x01\x10\x01\x32" + svg;
    EXPECT_THROW(SdlImageDecoder().decode(bytesOf(bytes)), DecodeError);
}

TEST(SdlImageDecoder, APngWhoseChunkRunsPastTheEndIsRefusedRatherThanReadForEver) {
    // A fuzzer's find: PLTE, then a tRNS chunk claiming 232 bytes of a file that ends first. The
    // PNG library, fed by a reader that does not say it hit the end, read it again for ever.
    const std::string bytes =
        "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x04\x00\x00\x00\x02\x01\x03\x00\x00\x00"
        "\x45\x66\xef\x20\x00\x00\x00\x06PLTE\xff\x00\x00\x00\xff\x00\xd2\x87\xefq\x00\x00\x00\xe8tRNS"
        "\x00\xff[\x91\"\xb5\x00\x00\x00\x0cIDATx\xda" "c\x08`X\x00\x00\x01\x94\x00\xf1L\xcf\x0e\xf9\x00\x00"
        "\x00\x00IEND\xae" "B`\x82"s;
    EXPECT_THROW(SdlImageDecoder().decode(bytesOf(bytes)), DecodeError);
}

}  // namespace
}  // namespace sky::test
