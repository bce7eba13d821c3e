// Pictures are measured from their headers, and the caps hold before any backend decodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/image/ImageDecoder.h"
#include "support/PictureBytes.h"

namespace sky::test {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

struct Measured {
    const char* name;
    std::string bytes;
    PictureFormat format;
    uint32_t width, height;
};

TEST(PictureHeader, ReadsTheSizeThePictureClaims) {
    // A table segment before the frame header carries bytes that would read as a size.
    std::string dhtFirst = jpegClaiming(320, 240);
    // Goes in after the two-byte start marker. The length 6 covers itself and four bytes of data,
    // which a reader stopping at the wrong marker could take for sides of 32767. The explicit
    // count of 8 is needed because the literal contains a zero byte.
    dhtFirst.insert(2, std::string("\xff\xc4\x00\x06\x7f\xff\x7f\xff", 8));
    std::string padded = jpegClaiming(320, 240);
    // Offset 20 is past the 2-byte start marker and the 18-byte JFIF segment, right where the
    // frame marker begins.
    padded.insert(20, "\xff\xff");  // fill bytes before the frame marker
    // The sizes are claims only: most of these have no pixel data behind them, so a reader that
    // tried to decode would fail. 0x80000000 does not fit a signed 32-bit integer, which is why
    // the sides are unsigned.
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
        SCOPED_TRACE(c.name);
        const PictureHeader h = readPictureHeader(bytesOf(c.bytes));
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
    }
}

TEST(PictureHeader, RefusesWhatIsNoPictureOrIsCutShort) {
    const std::string jpeg = jpegClaiming(10, 10);
    std::string longSegment = jpeg;
    // Bytes 4 and 5 hold the segment's length, high byte first. Setting the low one to 0x7f claims
    // 127 bytes from offset 4, so the segment would end at 131.
    longSegment[5] = '\x7f';  // the JFIF segment now runs past the end
    std::string offTheChain = jpeg;
    // Puts two ordinary bytes where the next marker's 0xff is expected.
    offTheChain.insert(20, "xx");
    std::string idatFirst = pngHeaderOnly(10, 10);
    // Skips the 8-byte signature and the 4-byte chunk length to reach the chunk's type.
    idatFirst.replace(12, 4, "IDAT");
    // The s suffix keeps zero bytes inside a literal; a plain one would end at the first. A
    // segment length counts its own two bytes, so 1 is broken while 2 is an empty segment. The cut
    // at 26 leaves six bytes of the frame header, ending halfway through the height.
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
            // Records a failure without throwing, so the catch below cannot hide it. An exception
            // of another type is not caught here and fails the test too.
            ADD_FAILURE() << "measured";
        } catch (const DecodeError& e) {
            EXPECT_THAT(e.what(), HasSubstr(reason));
        }
    }
}

TEST(PictureHeader, CountsTheScansOfAJpegUpToItsEnd) {
    std::string afterTheEnd = jpegWithScans(3);
    // Dropping the first two bytes removes the second picture's start marker, so its five scans
    // follow the first one's end marker directly and must not be counted.
    afterTheEnd += jpegWithScans(5).substr(2);  // what follows the end marker is no picture's
    std::string filled = jpegWithScans(2);
    filled.insert(filled.size() - 2, "\xff\xff\xff");  // fill bytes before the end marker
    // The last case cuts at 2 + 18 + 19 + 17 + 3 = 59 bytes: the start marker, the JFIF segment,
    // the frame header, one whole scan and three bytes of the next. A scan whose header is
    // incomplete does not count, so the answer is 1.
    const std::vector<std::tuple<const char*, std::string, size_t>> cases = {
        {"baseline header alone", jpegClaiming(10, 10), 0},
        {"one scan", jpegWithScans(1), 1},
        {"ten scans, data with stuffed bytes and restarts", jpegWithScans(10), 10},
        {"fill bytes", filled, 2},
        {"bytes after the end marker", afterTheEnd, 3},
        {"cut inside a scan header", jpegWithScans(4).substr(0, 2 + 18 + 19 + 17 + 3), 1},
    };
    for (const auto& [name, bytes, scans] : cases) {
        SCOPED_TRACE(name);
        // A cap of 1000 is far above the scans in these cases, so it plays no part in the counts.
        EXPECT_EQ(countJpegScans(bytesOf(bytes), 1000), scans);
    }
    // Counting stops one past the cap: a file of a million scans is not walked to its end.
    EXPECT_EQ(countJpegScans(bytesOf(jpegWithScans(500)), 64), 65u);
}

TEST(PictureHeader, TellsWhetherAPngsChunksEndInsideTheFile) {
    const std::string whole = pngOfZeros(4, 2);
    // A fuzzer's find: a tRNS chunk claiming 232 bytes where the file has far fewer after it.
    std::string overlong = whole.substr(0, 8 + 25);
    overlong += std::string("\x00\x00\x00\xe8tRNS", 8) + "\x00\xff";
    // The chain has to reach the end of IEND, so intact chunks without it are not enough, while
    // bytes after it do no harm. In the last case the length 0xfffffff0 added to offset 33 and 12
    // bytes of framing would wrap in 32 bits to 29, which looks like a place inside the file.
    const struct {
        const char* name;
        std::string bytes;
        bool inside;
    } cases[] = {
        {"a whole PNG", whole, true},
        {"bytes after IEND", whole + "trailing", true},
        {"the header alone", pngHeaderOnly(4, 2), false},
        {"cut inside the last chunk", whole.substr(0, whole.size() - 3), false},
        {"a chunk longer than the file", overlong, false},
        {"a length past 2^31", whole.substr(0, 33) + std::string("\xff\xff\xff\xf0IDAT", 8), false},
    };
    for (const auto& c : cases) EXPECT_EQ(pngChunksEndInside(bytesOf(c.bytes)), c.inside) << c.name;
}

// Stands in for any backend: it only counts what reaches it.
class CountingDecoder : public ImageDecoder {
public:
    // mutable because decodeMeasured() is const and still has to count.
    mutable int calls = 0;

protected:
    Picture decodeMeasured(std::span<const uint8_t>, const PictureHeader& h) const override {
        ++calls;
        // The pixels stay empty, so a picture at the cap costs no memory here.
        return Picture{int(h.width), int(h.height), {}};
    }
};

TEST(ImageDecoderCaps, NothingOverThemReachesTheBackend) {
    std::string atByteCap = pngHeaderOnly(16, 16);
    // Zeros after the header bring the file to exactly the cap; they do not matter, since only the
    // header is read before the backend is called.
    atByteCap.resize(kMaxPictureFileBytes, '\0');
    const std::string overByteCap = atByteCap + '\0';
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;  // nullptr: decoded
    };
    // The cap holds for the longer and the shorter side, whichever way the picture is turned:
    // 2160x3840 passes, but 2161x2161 is refused because its shorter side is over 2160.
    const std::vector<Case> cases = {
        {"at the side cap", pngHeaderOnly(3840, 2160), nullptr},
        {"at the side cap, portrait", pngHeaderOnly(2160, 3840), nullptr},
        {"JPEG at the side cap", jpegClaiming(3840, 2160), nullptr},
        {"one pixel too wide", pngHeaderOnly(3841, 1), "the picture is 3841x1 pixels, over the 3840x2160 cap"},
        {"one pixel too tall", pngHeaderOnly(1, 3841), "the picture is 1x3841 pixels, over the 3840x2160 cap"},
        {"square past the short side", pngHeaderOnly(2161, 2161), "2161x2161 pixels, over the 3840x2160 cap"},
        {"real PNG of zeros", pngOfZeros(30000, 30000), "30000x30000 pixels, over the 3840x2160 cap"},
        {"progressive JPEG at the scan cap", jpegWithScans(kMaxJpegScans), nullptr},
        {"one scan more", jpegWithScans(kMaxJpegScans + 1), "the JPEG has more than 64 scans"},
        {"4,000 empty scans", jpegWithScans(4000, 3840, 2160), "the JPEG has more than 64 scans"},
        {"lying JPEG", jpegClaiming(65535, 65535), "65535x65535 pixels"},
        {"no width", pngHeaderOnly(0, 10), "no size"},
        {"no height (a JPEG whose lines come later)", jpegClaiming(10, 0), "no size"},
        {"at the byte cap", atByteCap, nullptr},
        {"one byte over it", overByteCap, "the image file is 8388609 bytes, over the 8388608 byte cap"},
        {"no picture", "not a picture", "not a PNG or JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingDecoder decoder;
        try {
            const Picture p = decoder.decode(bytesOf(c.bytes));
            EXPECT_EQ(c.refusal, nullptr) << "decoded";
        } catch (const DecodeError& e) {
            // Stops the test before a null refusal is handed to HasSubstr.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_THAT(e.what(), HasSubstr(c.refusal));
        }
        // The message alone would not show when the refusal came; a count of 0 shows that the
        // backend was not called first.
        EXPECT_EQ(decoder.calls, c.refusal ? 0 : 1);
    }
}

}  // namespace
}  // namespace sky::test
