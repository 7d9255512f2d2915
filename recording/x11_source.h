// Screen capture on X11: the root window's pixels through XCB's shared-memory image
// request (a plain GetImage where the extension is missing), the pointer drawn in from
// XFixes' cursor image.
#pragma once
#include "recording/screen_source.h"

#include <string>

struct xcb_connection_t;

namespace kv {

class X11ScreenSource : public ScreenSource {
public:
    // `display` as DISPLAY names it; empty: the DISPLAY variable.
    explicit X11ScreenSource(std::string display = {});
    ~X11ScreenSource() override;
    void start(const ScreenSourceOptions& options) override;
    bool grab(Raster& into) override;
    void stop() override;
    ScreenRegion region() const override { return region_; }

private:
    void drawPointer(Raster& into);
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    ScreenRegion region_;
    bool pointer_ = false;
    bool xfixes_ = false;
    // The shared-memory segment the server writes the region into (-1: none, GetImage).
    int shmId_ = -1;
    std::uint32_t shmSegment_ = 0;
    std::uint8_t* shmData_ = nullptr;
};

} // namespace kv
