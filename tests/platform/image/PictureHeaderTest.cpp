// Pictures are measured from their headers, and the caps hold before any backend decodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/image/ImageDecoder.h"
#include "support/PictureBytes.h"

namespace sky::test {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

// One picture's bytes and what its header should say. The sides are unsigned 32-bit because one
// row claims 0x80000000, which would turn negative in an int.
struct Measured {
    const char* name;
    std::string bytes;
    PictureFormat format;
    uint32_t width, height;
};

TEST(PictureHeader, ReadsTheSizeThePictureClaims) {
    // A table segment before the frame header carries bytes that would read as a size.
    std::string dhtFirst = jpegClaiming(320, 240);
    // Goes in right after the two-byte start marker. The segment's length of 6 counts its own two
    // bytes, which leaves four that look like 32767 by 32767. A reader must skip it by that length
    // and not take it for a frame header. The explicit 8 is needed because the literal contains a
    // zero byte.
    dhtFirst.insert(2, std::string("\xff\xc4\x00\x06\x7f\xff\x7f\xff", 8));
    std::string padded = jpegClaiming(320, 240);
    padded.insert(20, "\xff\xff");  // fill bytes before the frame marker
    const std::vector<Measured> cases = {
        {"real PNG of zeros", pngOfZeros(30000, 30000), PictureFormat::Png, 30000, 30000},
        {"PNG header alone", pngHeaderOnly(7, 5), PictureFormat::Png, 7, 5},
        {"PNG larger than 16 bits", pngHeaderOnly(0x80000000u, 1), PictureFormat::Png, 0x80000000u, 1},
        {"baseline JPEG", jpegClaiming(60000, 50000), PictureFormat::Jpeg, 60000, 50000},
        {"progressive JPEG", jpegClaiming(641, 480, 0xc2), PictureFormat::Jpeg, 641, 480},
        {"arithmetic JPEG", jpegClaiming(9, 8, 0xc9), PictureFormat::Jpeg, 9, 8},
        {"JPEG with a table first", dhtFirst, PictureFormat::Jpeg, 320, 240},
        {"JPEG with fill bytes", padded, PictureFormat::Jpeg, 320, 240},
    };
    for (const Measured& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        const PictureHeader h = readPictureHeader(bytesOf(c.bytes));
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
    }
}

TEST(PictureHeader, RefusesWhatIsNoPictureOrIsCutShort) {
    // A good header that the strings below spoil one edit at a time, so each row has a single
    // cause.
    const std::string jpeg = jpegClaiming(10, 10);
    std::string longSegment = jpeg;
    // Bytes 4 and 5 hold the segment's length; this raises the low one to 127.
    longSegment[5] = '\x7f';  // the JFIF segment now runs past the end
    std::string offTheChain = jpeg;
    // Offset 20 is where the next marker should begin, and "xx" does not start with 0xff.
    offTheChain.insert(20, "xx");
    std::string idatFirst = pngHeaderOnly(10, 10);
    // The chunk's type follows the 8-byte signature and the 4-byte length, hence offset 12.
    idatFirst.replace(12, 4, "IDAT");
    // Literals with a zero byte in them carry the s suffix, because a plain one would end at that
    // byte. In the row with length 1, the length is too small even to count its own two bytes, so
    // it is broken and not merely short.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"", "empty"},
        {"GIF89a\x10\x00\x10\x00"s, "not a PNG or JPEG"},
        {"\xff", "not a PNG or JPEG"},
        {pngHeaderOnly(10, 10).substr(0, 20), "cut short"},
        {idatFirst, "IHDR"},
        {"\xff\xd8", "ends before its frame header"},
        {jpeg.substr(0, 20), "ends before its frame header"},
        {"\xff\xd8\xff\xda\x00\x02"s, "no frame header"},
        {"\xff\xd8\xff\xe0\x00\x01"s, "broken"},
        {"\xff\xd8\xff\xd9", "no frame header"},
        {longSegment, "ends before its frame header"},
        {offTheChain, "broken"},
        {jpeg.substr(0, 26), "ends before its frame header"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        try {
            readPictureHeader(bytesOf(bytes));
            // Reached only when nothing was thrown. An exception other than DecodeError leaves the
            // loop and fails the test.
            ADD_FAILURE() << "measured";
        } catch (const DecodeError& e) {
            EXPECT_THAT(e.what(), HasSubstr(reason));
        }
    }
}

// Stands in for any backend: it only counts what reaches it.
class CountingDecoder : public ImageDecoder {
public:
    // Mutable because decodeMeasured() is const and still has to count.
    mutable int calls = 0;

protected:
    // Tests call the base class's decode(), which is expected to measure and check the bytes
    // before it gets here. The picture carries the claimed size and no pixels.
    Picture decodeMeasured(std::span<const uint8_t>, const PictureHeader& h) const override {
        ++calls;
        return Picture{int(h.width), int(h.height), {}};
    }
};

TEST(ImageDecoderCaps, NothingOverThemReachesTheBackend) {
    std::string atByteCap = pngHeaderOnly(16, 16);
    // Padding with zeros leaves the header in front intact, so these rows differ only in file
    // length: exactly the cap, then one byte more.
    atByteCap.resize(kMaxPictureFileBytes, '\0');
    const std::string overByteCap = atByteCap + '\0';
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;  // nullptr: decoded
    };
    // The caps are inclusive, so 4096 passes and 4097 does not. The 4097x1 row has few pixels in
    // all, which shows that each side is limited and not just the area.
    const std::vector<Case> cases = {
        {"at the side cap", pngHeaderOnly(4096, 4096), nullptr},
        {"JPEG at the side cap", jpegClaiming(4096, 4096), nullptr},
        {"one pixel too wide", pngHeaderOnly(4097, 1), "the picture is 4097x1 pixels, over the 4096x4096 cap"},
        {"one pixel too tall", pngHeaderOnly(1, 4097), "the picture is 1x4097 pixels, over the 4096x4096 cap"},
        {"real PNG of zeros", pngOfZeros(30000, 30000), "30000x30000 pixels, over the 4096x4096 cap"},
        {"lying JPEG", jpegClaiming(65535, 65535), "65535x65535 pixels"},
        {"no width", pngHeaderOnly(0, 10), "no size"},
        {"no height (a JPEG whose lines come later)", jpegClaiming(10, 0), "no size"},
        {"at the byte cap", atByteCap, nullptr},
        {"one byte over it", overByteCap, "the image file is 8388609 bytes, over the 8388608 byte cap"},
        {"no picture", "not a picture", "not a PNG or JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new decoder for each row, so the count starts from zero.
        CountingDecoder decoder;
        try {
            const Picture p = decoder.decode(bytesOf(c.bytes));
            EXPECT_EQ(c.refusal, nullptr) << "decoded";
        } catch (const DecodeError& e) {
            // Stops here for a picture that should have decoded, before a null pointer is used as
            // the expected text.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_THAT(e.what(), HasSubstr(c.refusal));
        }
        // Checked on both paths: a refused picture never reaches the backend, and an accepted one
        // reaches it exactly once.
        EXPECT_EQ(decoder.calls, c.refusal ? 0 : 1);
    }
}

}  // namespace
}  // namespace sky::test
