// The delay of every frame of a GIF as giflib read it: the hundredths of each image's
// graphic control extension, in file order.
#pragma once
#include "tests/gif/giflib_oracle.h"

#include <vector>

namespace kv::test {

inline std::vector<int> GifDelays(const OracleGif& gif) {
    std::vector<int> d;
    for (const OracleImage& image : gif.images)
        for (const OracleExtension& e : image.extensions)
            if (e.function == 0xF9 && e.bytes.size() >= 3) d.push_back(e.bytes[1] | (e.bytes[2] << 8));
    return d;
}

} // namespace kv::test
