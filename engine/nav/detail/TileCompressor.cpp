/*
 * Compression makes one greedy pass, coding a run wherever enough equal bytes start at the cursor
 * and gathering literals up to the next such run. Decompression replays those blocks in order.
 * Both check the space for a whole block before writing it, and set the output size only on
 * success.
 */
#include "engine/nav/detail/TileCompressor.h"

#include <cstring>

namespace engine::nav {

namespace {
constexpr int kMaxLiteral = 128;
constexpr int kMinRun = 3;
constexpr int kMaxRun = 130;
constexpr int kRunBias = 125;  // control byte = run length + bias, in [128, 255]
}  // namespace

int TileCompressor::maxCompressedSize(const int bufferSize) {
    // One control byte per started group of 128 literals, plus one spare: 300 bytes give 300 + 3 +
    // 1 = 304. A run saves at least one byte, which pays for the literal block it cuts short.
    return bufferSize + (bufferSize + kMaxLiteral - 1) / kMaxLiteral + 1;
}

dtStatus TileCompressor::compress(const unsigned char* in, const int n, unsigned char* out,
                                  const int cap, int* outSize) {
    int i = 0, o = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < kMaxRun && in[i + run] == in[i]) ++run;
        // A run of 2 would save nothing, and its control byte, 127, would read back as a literal
        // count.
        if (run >= kMinRun) {
            if (o + 2 > cap) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
            out[o++] = static_cast<unsigned char>(run + kRunBias);
            out[o++] = in[i];
            i += run;
            continue;
        }
        // Literals until a run worth coding starts.
        const int start = i;
        while (i < n && i - start < kMaxLiteral) {
            // Cannot break on the first pass, since the run test above just failed at this
            // position; len is therefore at least 1 and len - 1 fits the control byte. For 5 5 7 7
            // 7 the literals stop after 5 5.
            if (i + 2 < n && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
            ++i;
        }
        const int len = i - start;
        if (o + 1 + len > cap) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        out[o++] = static_cast<unsigned char>(len - 1);
        std::memcpy(out + o, in + start, static_cast<std::size_t>(len));
        o += len;
    }
    *outSize = o;
    return DT_SUCCESS;
}

dtStatus TileCompressor::decompress(const unsigned char* in, const int n, unsigned char* out,
                                    const int cap, int* outSize) {
    int i = 0, o = 0;
    while (i < n) {
        const int c = in[i++];
        if (c < 128) {
            const int len = c + 1;
            if (i + len > n || o + len > cap) return DT_FAILURE | DT_INVALID_PARAM;
            std::memcpy(out + o, in + i, static_cast<std::size_t>(len));
            i += len;
            o += len;
        } else {
            const int len = c - kRunBias;
            if (i + 1 > n || o + len > cap) return DT_FAILURE | DT_INVALID_PARAM;
            std::memset(out + o, in[i++], static_cast<std::size_t>(len));
            o += len;
        }
    }
    *outSize = o;
    return DT_SUCCESS;
}

}  // namespace engine::nav
