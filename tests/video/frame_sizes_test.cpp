// Frames of every row length through the media backend (opened, paused, stepped and
// sought), byte for byte against the ffmpeg tool's decoding. Built with AddressSanitizer,
// so a conversion writing past the frame fails here even when it corrupts nothing visible.
#include "tests/video/video_fixtures.h"

#include "core/limits.h"
#include "video/media_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kv {
namespace {

class FrameSizes : public ::testing::TestWithParam<test::SizeCase> {
protected:
    std::mutex lock_;
    std::vector<std::uint8_t> last_;
    int delivered_ = 0;

    std::vector<std::uint8_t> Last() {
        std::lock_guard<std::mutex> l(lock_);
        return last_;
    }

    // The first row (from the top) where the delivered frame differs from the reference.
    static int FirstBadRow(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& ref, int w, int h) {
        const std::size_t stride = rowStride(w, 24);
        if (got.size() != stride * std::size_t(h)) return -2;
        for (int y = 0; y < h; ++y)
            if (!std::equal(got.begin() + std::ptrdiff_t(y * stride), got.begin() + std::ptrdiff_t(y * stride + w * 3),
                            ref.begin() + std::ptrdiff_t(std::size_t(y) * w * 3)))
                return y;
        return -1;
    }
};

TEST_P(FrameSizes, EveryFrameIsFfmpegsDecoding) {
    const test::SizeCase c = GetParam();
    const auto video = test::MakeSizeCaseVideo(c);
    const auto& refs = test::ReferenceFrames(video, c.width, c.height);
    ASSERT_GE(refs.size(), 3u);

    PlayerOptions options;
    options.sound = false;
    auto backend = CreateMediaPlayer(options);
    backend->setFrameSink([this](double, const std::uint8_t* b, std::size_t n) {
        std::lock_guard<std::mutex> l(lock_);
        last_.assign(b, b + n);
        ++delivered_;
    });
    backend->open(video);
    const VideoFormat f = backend->videoFormat();
    ASSERT_EQ(f.width, c.width);
    ASSERT_EQ(f.height, c.height);
    backend->setTimeFormat(TimeFormat::Frame);
    ASSERT_EQ(backend->duration(), std::int64_t(refs.size()));

    backend->pause(); // shows frame 0
    EXPECT_EQ(FirstBadRow(Last(), refs[0], c.width, c.height), -1) << "frame 0 on pause";
    for (std::size_t n = 1; n < refs.size(); ++n) {
        backend->step();
        EXPECT_EQ(FirstBadRow(Last(), refs[n], c.width, c.height), -1) << "frame " << n << " by step";
    }
    for (std::size_t n = refs.size(); n-- > 0;) {
        backend->setPositions(std::int64_t(n), 0);
        EXPECT_EQ(FirstBadRow(Last(), refs[n], c.width, c.height), -1) << "frame " << n << " by seek";
    }
    // Playing to the end goes through the streaming loop's own conversion.
    backend->setPositions(0, 0);
    backend->run();
    for (int i = 0; i < 200 && backend->currentPosition() < std::int64_t(refs.size()) - 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend->pause();
    EXPECT_EQ(FirstBadRow(Last(), refs.back(), c.width, c.height), -1) << "last frame played";
    backend->stop(); // rewinds
    EXPECT_EQ(FirstBadRow(Last(), refs[0], c.width, c.height), -1) << "frame 0 after Stop";
    backend->clear();
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSizes, ::testing::ValuesIn(test::SizeCases()),
                         [](const auto& info) { return test::SizeCaseName(info.param); });

} // namespace
} // namespace kv
