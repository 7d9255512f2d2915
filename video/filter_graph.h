// TFilterGraph: the playback graph of the video page (open, clear, run, pause, stop,
// state, volume, seeking, stepping) over the media backend, with the stored volume,
// balance and rate that are sent again each time a file has been rendered.
#pragma once
#include "video/media_backend.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace kv {

class TSampleGrabber;

class TFilterGraph : public QObject {
    Q_OBJECT
public:
    explicit TFilterGraph(const TBackendOptions& options = {}, QObject* parent = nullptr);
    ~TFilterGraph() override;

    // Whether a graph exists; Activate creates it (once) with the grabber stage.
    bool Active() const { return backend_ != nullptr; }
    void Activate();

    // Stops and empties the graph (the grabber stays); nothing happens without a graph.
    void ClearGraph();
    // Renders `path`; throws EBackendError (text with " ($CODE).") when it is not a
    // playable video. Re-sends volume, balance and rate afterwards.
    void RenderFile(const std::filesystem::path& path);
    bool HasFile() const { return backend_ && backend_->HasFile(); }

    // Do nothing without a graph. Each tells the components (signals below).
    void Play();
    void Pause();
    void Stop();
    // NoGraph while not active.
    TGraphState State() const;

    // The seeking interface; present once the graph is active.
    bool HasSeeking() const { return Active(); }
    void SetTimeFormat(TTimeFormat format);
    bool IsUsingMediaTime() const;
    std::int64_t Duration() const;
    std::int64_t CurrentPosition() const;
    std::int64_t StopPosition() const;
    // Absolute current position; the stop position is not changed by the backend.
    void SetPositions(std::int64_t current, std::int64_t stop);

    // One frame forward; throws EKelvora "Interface not supported" without a graph.
    void Step();

    // Native video size; false when no file is rendered.
    bool VideoSize(int& width, int& height) const;
    TVideoFormat VideoFormat() const;

    // 0..10000 (clamped), default 10000; sent as hundredths of a decibel once a file is rendered.
    int Volume() const { return volume_; }
    void SetVolume(int volume);
    int Balance() const { return balance_; }
    void SetBalance(int balance);
    double Rate() const { return rate_; }
    void SetRate(double rate);
    bool LinearVolume() const { return linearVolume_; }

    void SetVideoVisible(bool visible);

    // Used by TSampleGrabber.
    void AttachGrabber(TSampleGrabber* grabber);

signals:
    // Emitted on the calling thread after a successful run, pause or stop (the seeking
    // bar runs its timer from run to the next pause or stop).
    void GraphRunning();
    void GraphPaused();
    void GraphStopped();

private:
    void SendStoredSettings();

    TBackendOptions options_;
    std::unique_ptr<IMediaBackend> backend_; // the graph, once active
    TSampleGrabber* grabber_ = nullptr;      // the grabber stage
    int volume_ = 10000;
    int balance_ = 0;
    double rate_ = 1.0;
    bool linearVolume_ = true;
};

} // namespace kv
