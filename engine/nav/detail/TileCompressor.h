#pragma once
// Compression of tile cache layers (internal; includes Detour).
//
// A layer is three byte planes (heights, areas, neighbour connections) over a tile; on open
// ground each plane is long runs of one value, so plain run-length coding (the PackBits
// scheme) shrinks a layer several times at close to copy speed, and is small enough to be
// obviously right. Stream: a control byte c, then
//   c in [0, 127]:   c + 1 literal bytes follow;
//   c in [128, 255]: one byte follows, repeated c - 125 times (runs of 3 to 130).
// The worst case grows the input by one byte in 128.
#include <DetourTileCacheBuilder.h>

namespace engine::nav {

class TileCompressor final : public dtTileCacheCompressor {
public:
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    /// Refuses (DT_FAILURE | DT_INVALID_PARAM) a stream that is truncated or would write past
    /// maxBufferSize, so a damaged layer never overruns its buffer.
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override;
};

}  // namespace engine::nav
