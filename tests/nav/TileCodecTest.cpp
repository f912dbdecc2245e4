// The tile cache's compressor and scratch allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/nav/detail/TileAllocator.h"
#include "engine/nav/detail/TileCompressor.h"

namespace {

using engine::nav::TileAllocator;
using engine::nav::TileCompressor;
using Bytes = std::vector<unsigned char>;

// Inputs chosen by name so that the round trip covers both literal and run codes as well as their
// length limits. An unknown name gives the same empty result as "empty".
Bytes Pattern(const char* kind) {
    Bytes b;
    const std::string k = kind;
    if (k == "empty") return b;
    if (k == "one") return {42};
    if (k == "two-equal") return {7, 7};
    if (k == "long-run") return Bytes(1000, 9);  // longer than one run code
    if (k == "alternating") {
        for (int i = 0; i < 300; ++i) b.push_back(static_cast<unsigned char>(i & 1));  // longer than one literal code
        return b;
    }
    if (k == "mixed") {
        std::uint32_t x = 12345;
        for (int i = 0; i < 5000; ++i) {
            x = x * 1664525u + 1013904223u;
            // For x below 2^31 the top four bits are under 8 and one byte is added; otherwise x >>
            // 27 lies in 16..31, giving a real run. The fixed seed makes the sequence the same
            // every time.
            const int run = (x >> 28) < 8 ? 1 : int(x >> 27);
            for (int r = 0; r < run; ++r) b.push_back(static_cast<unsigned char>(x >> 8));
        }
        return b;
    }
    return b;
}

class TileCompressorRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(TileCompressorRoundTrip, RestoresEveryByteWithinTheWorstCaseSize) {
    TileCompressor c;
    const Bytes in = Pattern(GetParam());
    Bytes packed(std::size_t(c.maxCompressedSize(int(in.size()))));
    // Starts at a size no call can report, so a codec that succeeds without writing the size is
    // caught.
    int packedSize = -1;
    ASSERT_TRUE(dtStatusSucceed(c.compress(in.data(), int(in.size()), packed.data(), int(packed.size()), &packedSize)));
    // One spare byte lets an overlong result show up as a wrong outSize, and keeps the buffer
    // non-empty for empty input.
    Bytes out(in.size() + 1);
    int outSize = -1;
    ASSERT_TRUE(dtStatusSucceed(c.decompress(packed.data(), packedSize, out.data(), int(out.size()), &outSize)));
    ASSERT_EQ(outSize, int(in.size()));
    out.resize(in.size());
    EXPECT_EQ(out, in);
    // A run code covers up to 130 bytes and takes two, so 1000 equal bytes need 8 runs, or 16
    // bytes.
    if (std::string(GetParam()) == "long-run") {
        EXPECT_LT(packedSize, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, TileCompressorRoundTrip,
                         testing::Values("empty", "one", "two-equal", "long-run", "alternating", "mixed"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name.
                             for (char& ch : n) {
                                 if (ch == '-') ch = '_';
                             }
                             return n;
                         });

TEST(TileCompressor, RefusesDamagedStreamsAndSmallBuffers) {
    TileCompressor c;
    Bytes out(16);
    int n = 0;
    const Bytes truncatedLiteral = {5, 1, 2};  // promises 6 literals, has 2
    EXPECT_TRUE(dtStatusFailed(c.decompress(truncatedLiteral.data(), 3, out.data(), 16, &n)));
    const Bytes truncatedRun = {200};          // a run with no value byte
    EXPECT_TRUE(dtStatusFailed(c.decompress(truncatedRun.data(), 1, out.data(), 16, &n)));
    const Bytes overlong = {255, 1};           // 130 bytes into a 16-byte buffer
    EXPECT_TRUE(dtStatusFailed(c.decompress(overlong.data(), 2, out.data(), 16, &n)));

    // No two neighbours are equal, so 300 bytes offer no run that could shrink them into 10.
    const Bytes in = Pattern("alternating");
    Bytes small(10);
    EXPECT_TRUE(dtStatusFailed(c.compress(in.data(), int(in.size()), small.data(), int(small.size()), &n)));
}

TEST(TileAllocator, ServesPastItsBufferAndGrowsAtReset) {
    TileAllocator a(1024);
    a.reset();
    // Two blocks of 600 need 1200 bytes against a buffer of 1024: the first fits and the second
    // comes from the heap.
    void* p1 = a.alloc(600);
    void* p2 = a.alloc(600);  // does not fit in what is left
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(a.HeapFallbacks(), 1u);
    std::memset(p2, 0xab, 600);
    EXPECT_GE(a.HighWater(), 1200u);
    a.reset();
    EXPECT_GE(a.Capacity(), 1200u);
    EXPECT_NE(a.alloc(600), nullptr);
    EXPECT_NE(a.alloc(600), nullptr);
    // The counter is not cleared by reset, so a total still at 1 means the second round added no
    // fallback.
    EXPECT_EQ(a.HeapFallbacks(), 1u) << "after growing, the same demand fits the buffer";
}

}  // namespace
