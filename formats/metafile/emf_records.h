// Enhanced metafile (EMF) playback: the header's frame and reference device give the size,
// then the drawing records are replayed onto a MetaCanvas.
#pragma once
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace kv::metafile {

// The drawing at its own size. Throws LoadError on a damaged header or a record that runs
// past the end of the file, SizeError for a drawing beyond the limits.
QImage DrawEmf(const std::uint8_t* data, std::size_t size);

} // namespace kv::metafile
