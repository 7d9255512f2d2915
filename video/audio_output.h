// Private to video/: the sound of a video through Qt Multimedia's audio output, fed from
// the streaming thread and resampled with libswresample to the device's format.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>

namespace kv {

class AudioRing;

class AudioOutput {
public:
    // Nothing when there is no Qt application object or no audio output device.
    // Must be called on a thread with a Qt event loop (the user-interface thread).
    static std::unique_ptr<AudioOutput> create();
    ~AudioOutput();

    // Streaming thread: converts a decoded sound frame and queues it for the device.
    void push(const AVFrame* frame);
    // Any thread: drops the queued sound (seek, pause, stop).
    void flush();
    // Creating thread: linear gain 0..1.
    void setGain(double gain);

private:
    AudioOutput();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The linear gain for a volume of 0 (silence) .. 1 (full) as the user sets it: a
// logarithmic taper, round(ln(volume * 10000 + 1) * 1085.73) - 10000 hundredths of a
// decibel (halves to even), so the slider's lower half is not all near-silence.
double LoudnessGain(double volume);

} // namespace kv
