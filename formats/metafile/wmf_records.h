// Windows metafile (WMF) playback: the placeable header, the metafile header and the
// drawing records, replayed onto a MetaCanvas.
#pragma once
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace kv::metafile {

// The drawing at its own size. Throws LoadError on a damaged header or a record that runs
// past the end of the file, SizeError for a drawing beyond the limits.
QImage DrawWmf(const std::uint8_t* data, std::size_t size);

} // namespace kv::metafile
