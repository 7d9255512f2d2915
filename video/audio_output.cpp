// Private to video/: Qt Multimedia output of the sound track through a pull-mode ring buffer.
#include "video/audio_output.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <cmath>
#include <cstring>
#include <deque>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kv {

// Worked values: volume 1 gives ln(10001) * 1085.73 ≈ 10000, so 0 hundredths and a gain of 1.
// Volume 0.5 gives ln(5001) * 1085.73 ≈ 9247.6, which rounds to 9248. That is -752 hundredths, and
// 10^(-0.376) ≈ 0.42.
double LoudnessGain(double volume) {
    const double v = std::clamp(volume, 0.0, 1.0) * 10000.0;
    // Hundredths of a decibel below full, rounded halves to even: 0 at full, -10000 at 0.
    const double hundredthsDb = std::nearbyint(std::log(v + 1.0) * 1085.73) - 10000.0;
    if (hundredthsDb <= -10000) return 0.0;
    if (hundredthsDb >= 0) return 1.0;
    // Hundredths of a decibel become an amplitude ratio, 10^(dB/20), which is why the divisor is
    // 2000.
    return std::pow(10.0, hundredthsDb / 2000.0);
}

// The bytes waiting for the device. The device pulls on the user-interface thread; the
// streaming thread pushes. An empty ring plays silence so the sink never stops pulling.
class AudioRing : public QIODevice {
public:
    // The ring is opened at construction, so the sink can read from it as soon as it is started.
    explicit AudioRing(std::size_t capacity) : capacity_(capacity) { open(QIODevice::ReadOnly); }

    void append(const std::uint8_t* data, std::size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Called on the streaming thread while readData runs on the user-interface thread, so both
        // take the same mutex.
        bytes_.insert(bytes_.end(), data, data + n);
        // Keep the newest sound when the device falls behind.
        if (bytes_.size() > capacity_) bytes_.erase(bytes_.begin(), bytes_.begin() + (bytes_.size() - capacity_));
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.clear();
    }
    bool isSequential() const override { return true; }
    // Always reports at least 4096 bytes more than the base class, because readData never returns
    // short.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = std::min<std::size_t>(std::size_t(maxlen), bytes_.size());
        std::copy(bytes_.begin(), bytes_.begin() + n, data);
        bytes_.erase(bytes_.begin(), bytes_.begin() + n);
        // A shortfall is padded with zero bytes and the full length is reported, so the sink never
        // sees the end of data.
        std::memset(data + n, 0, std::size_t(maxlen) - n);
        return maxlen;
    }
    // Nothing may be written through the device interface. Sound enters only through append.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::mutex mutex_;
    std::deque<std::uint8_t> bytes_;
    std::size_t capacity_;
};

struct AudioOutput::Impl {
    QAudioFormat format;                 // what the device is given
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    std::unique_ptr<AudioRing> ring;    // queued bytes
    std::unique_ptr<QAudioSink> sink;    // the device, pulling from `ring`
    SwrContext* swr = nullptr;           // streaming thread only
    std::vector<std::uint8_t> converted; // streaming thread only
    // The sink is stopped before the members go, so it no longer pulls from the ring as the
    // members are destroyed.
    ~Impl() {
        if (sink) sink->stop();
        swr_free(&swr);
    }
};

AudioOutput::AudioOutput() : d_(std::make_unique<Impl>()) {}
AudioOutput::~AudioOutput() = default;

std::unique_ptr<AudioOutput> AudioOutput::create() {
    if (!QCoreApplication::instance()) return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat f = device.preferredFormat();
    if (f.sampleRate() <= 0 || f.channelCount() <= 0) return nullptr;
    // At most two channels of 16-bit samples are requested. If the device rejects that, its whole
    // preferred format is used instead, channel count included.
    f.setChannelCount(std::min(f.channelCount(), 2));
    f.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(f)) f = device.preferredFormat();
    AVSampleFormat sf;
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8: sf = AV_SAMPLE_FMT_U8; break;
    case QAudioFormat::Int16: sf = AV_SAMPLE_FMT_S16; break;
    case QAudioFormat::Int32: sf = AV_SAMPLE_FMT_S32; break;
    case QAudioFormat::Float: sf = AV_SAMPLE_FMT_FLT; break;
    // Sample formats with no libswresample counterpart give no output.
    default: return nullptr;
    }
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->d_->format = f;
    out->d_->sampleFormat = sf;
    // The ring holds two seconds of sound; bytesForDuration takes microseconds. At 48000 Hz, two
    // channels and 16 bits, that is 384000 bytes.
    out->d_->ring = std::make_unique<AudioRing>(std::size_t(f.bytesForDuration(2'000'000)));
    out->d_->sink = std::make_unique<QAudioSink>(device, f);
    out->d_->sink->start(out->d_->ring.get());
    // If the sink reports an error, out is destroyed on return and the caller gets nothing.
    if (out->d_->sink->error() != QAudio::NoError) return nullptr;
    return out;
}

void AudioOutput::push(const AVFrame* frame) {
    Impl& d = *d_;
    // The resampler is set up from the first frame's layout, format and rate. Later frames are
    // converted with those same input settings.
    if (!d.swr) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, d.format.channelCount());
        if (swr_alloc_set_opts2(&d.swr, &outLayout, d.sampleFormat, d.format.sampleRate(),
                                const_cast<AVChannelLayout*>(&frame->ch_layout),
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(d.swr) < 0) {
            // A failed setup drops this frame, and the next push tries again from scratch.
            swr_free(&d.swr);
            return;
        }
    }
    // An upper bound that also covers samples the resampler still holds from earlier frames.
    int outSamples = swr_get_out_samples(d.swr, frame->nb_samples);
    if (outSamples <= 0) return;
    const int frameBytes = d.format.bytesPerFrame();
    d.converted.resize(std::size_t(outSamples) * frameBytes);
    std::uint8_t* dst = d.converted.data();
    int n = swr_convert(d.swr, &dst, outSamples, const_cast<const std::uint8_t**>(frame->extended_data),
                        frame->nb_samples);
    // n is samples per channel, so bytesPerFrame (all channels of one sample) gives the byte
    // count.
    if (n > 0) d.ring->append(dst, std::size_t(n) * frameBytes);
}

// Only the ring is emptied. Samples buffered inside the resampler stay and come out with the next
// frame.
void AudioOutput::flush() { d_->ring->clear(); }

void AudioOutput::setGain(double gain) { d_->sink->setVolume(gain); }

} // namespace kv
