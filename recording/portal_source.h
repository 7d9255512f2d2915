// Screen capture on Wayland: the desktop portal's ScreenCast interface over D-Bus
// (CreateSession, SelectSources, Start, OpenPipeWireRemote) and the frames of the
// PipeWire stream it opens, cropped to the region. Needs a running Qt core application
// (the portal answers by D-Bus signals).
#pragma once
#include "recording/screen_source.h"

#include <memory>
#include <string>

namespace kv {

class PortalScreenSource : public ScreenSource {
public:
    // `restoreToken`: the token an earlier recording got, so the user is not asked again
    // (where the portal keeps permissions); empty: ask.
    explicit PortalScreenSource(std::string restoreToken = {});
    ~PortalScreenSource() override;
    void start(const ScreenSourceOptions& options) override;
    bool grab(Raster& into) override;
    // Also raises RecordingError when the stream delivered no frame or only black ones.
    void stop() override;
    ScreenRegion region() const override;
    // The token to pass next time (empty when the portal gave none).
    std::string restoreToken() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The token the last recording got, kept between runs (and between kelvora-cli and the
// window) in $XDG_STATE_HOME/kelvora/screencast-restore-token, so the user is asked once.
std::string ReadPortalRestoreToken();
void KeepPortalRestoreToken(const std::string& token);

} // namespace kv
