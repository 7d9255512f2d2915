// The frame operations on a selection: each row gives the delays, the selection and the
// sequence expected after it as (source frame, delay) pairs worked out by hand.
#include "timeline/timed_frames.h"

#include "core/errors.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kv {
namespace {

using Pairs = std::vector<std::pair<int, int>>; // (source, delay)

// plan maps delays and a selection to a FramePlan. selectedAfter lists the indices the selection
// occupies in the new sequence.
struct PlanCase {
    std::string name;
    std::vector<int> delays;
    FrameSelection selection;
    std::function<FramePlan(const std::vector<int>&, const FrameSelection&)> plan;
    Pairs want;
    std::vector<int> selectedAfter;
};

// Flattens a plan to (source, delay) pairs, so it compares directly with the hand-worked lists.
Pairs PairsOf(const FramePlan& plan) {
    Pairs out;
    for (const PlannedFrame& f : plan.frames) out.emplace_back(f.source, f.delayMs);
    return out;
}

// Frames 0..n with "pictures" given as numbers: equal numbers are identical frames, and
// the difference of two is the distance of their numbers.
FrameDifference Numbers(std::vector<int> looks) {
    // The difference of frames a and b is |looks[a] - looks[b]|. With looks {0, 2, 4, 5}, frames 0
    // and 2 differ by 4.
    return [looks](int a, int b) { return double(std::abs(looks[std::size_t(a)] - looks[std::size_t(b)])); };
}

// Source i carries delay 100 * (i + 1), so each pair shows its source at a glance.
const std::vector<int> k5 = {100, 200, 300, 400, 500};

class FramePlans : public testing::TestWithParam<PlanCase> {};

TEST_P(FramePlans, GiveTheSequenceWorkedOutByHand) {
    const PlanCase& c = GetParam();
    const FramePlan plan = c.plan(c.delays, c.selection);
    EXPECT_EQ(PairsOf(plan), c.want);
    EXPECT_EQ(plan.selected, c.selectedAfter);
}

// ReverseScattered reverses only the selected slots 0, 3 and 4, giving 4, 1, 2, 3, 0; an unordered
// selection is accepted. DuplicateTwo puts each copy right after its frame and selects the copies
// at 1 and 4. Yoyo of five appends 3, 2, 1 without repeating the ends. KeepEvery adds each dropped
// delay to the kept frame before it, as in 100 + 200 = 300. Speed 3 gives 13 raised to 20, 33 to
// 30 and 333 to 330. SetDelay 7 becomes 20, and 800000 is capped at 655350.
INSTANTIATE_TEST_SUITE_P(
    Operations, FramePlans,
    testing::Values(
        PlanCase{"ReverseAll", k5, {}, PlanReverse, {{4, 500}, {3, 400}, {2, 300}, {1, 200}, {0, 100}}, {0, 1, 2, 3, 4}},
        PlanCase{"ReverseScattered", k5, {3, 0, 4}, PlanReverse,
                 {{4, 500}, {1, 200}, {2, 300}, {3, 400}, {0, 100}}, {0, 3, 4}},
        PlanCase{"DuplicateTwo", {10, 20, 30}, {0, 2}, PlanDuplicate, {{0, 10}, {0, 10}, {1, 20}, {2, 30}, {2, 30}}, {1, 4}},
        PlanCase{"DeleteMiddle", k5, {1, 2}, PlanDelete, {{0, 100}, {3, 400}, {4, 500}}, {}},
        PlanCase{"DeleteAllWhenNoneSelected", {10, 20}, {}, PlanDelete, {}, {}},
        PlanCase{"MoveToFront", k5, {3, 4},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanMove(d, s, 0); },
                 {{3, 400}, {4, 500}, {0, 100}, {1, 200}, {2, 300}}, {0, 1}},
        PlanCase{"MoveToEnd", k5, {0, 2},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanMove(d, s, 5); },
                 {{1, 200}, {3, 400}, {4, 500}, {0, 100}, {2, 300}}, {3, 4}},
        PlanCase{"MoveBeforeAFrameInTheMiddle", k5, {0},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanMove(d, s, 3); },
                 {{1, 200}, {2, 300}, {0, 100}, {3, 400}, {4, 500}}, {2}},
        PlanCase{"MoveUpByKey", k5, {2, 4},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanMoveBy(d, s, -1); },
                 {{0, 100}, {2, 300}, {1, 200}, {4, 500}, {3, 400}}, {1, 3}},
        PlanCase{"MoveUpStopsAtTheTop", k5, {0, 1, 3},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanMoveBy(d, s, -1); },
                 {{0, 100}, {1, 200}, {3, 400}, {2, 300}, {4, 500}}, {0, 1, 2}},
        PlanCase{"MoveDownStopsAtTheBottom", k5, {3, 4},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanMoveBy(d, s, 1); },
                 {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {4, 500}}, {3, 4}},
        PlanCase{"YoyoOfFiveIsEight", k5, {}, PlanYoyo,
                 {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {4, 500}, {3, 400}, {2, 300}, {1, 200}}, {5, 6, 7}},
        PlanCase{"YoyoOfPartGoesAfterIt", k5, {1, 2, 3}, PlanYoyo,
                 {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {2, 300}, {4, 500}}, {4}},
        PlanCase{"YoyoOfTwoAddsNothing", k5, {0, 1}, PlanYoyo,
                 {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {4, 500}}, {}},
        PlanCase{"DedupeIdenticalRuns", {100, 100, 100, 50, 50, 70}, {},
                 [](const std::vector<int>& d, const FrameSelection& s) {
                     // With tolerance 0, runs 0–2 merge into frame 0 (300) and 3–4 into frame 3
                     // (100). Frame 5 looks like frame 0 but follows frame 4, so it stays with 70:
                     // only neighbours merge.
                     return PlanRemoveDuplicates(d, s, 0, Numbers({7, 7, 7, 9, 9, 7}));
                 },
                 {{0, 300}, {3, 100}, {5, 70}}, {0, 1, 2}},
        PlanCase{"DedupeComparesWithTheKeptFrameNotTheLast", {10, 10, 10, 10}, {},
                 [](const std::vector<int>& d, const FrameSelection& s) {
                     // Tolerance 2: frame 1 is 2 from kept frame 0 and merges (20). Frame 2 is 4
                     // from frame 0 and stays. Frame 3 is 1 from frame 2 and merges (20).
                     // Comparing frame 2 with frame 1 instead would have merged it.
                     return PlanRemoveDuplicates(d, s, 2, Numbers({0, 2, 4, 5}));
                 },
                 {{0, 20}, {2, 20}}, {0, 1}},
        PlanCase{"DedupeLeavesUnselectedFrames", {10, 10, 10, 10}, {0, 1, 3},
                 [](const std::vector<int>& d, const FrameSelection& s) {
                     // Frame 1 merges into 0. Unselected frame 2 stays though identical, and frame
                     // 3 stays because its neighbour 2 is outside the selection. Kept frames 0 and
                     // 3 sit at 0 and 2.
                     return PlanRemoveDuplicates(d, s, 0, Numbers({1, 1, 1, 1}));
                 },
                 {{0, 20}, {2, 10}, {3, 10}}, {0, 2}},
        PlanCase{"KeepEveryTwoKeepsTheDuration", k5, {},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanKeepEvery(d, s, 2); },
                 {{0, 300}, {2, 700}, {4, 500}}, {0, 1, 2}},
        PlanCase{"KeepEveryThreeOfASelection", {10, 10, 10, 10, 10, 10}, {1, 2, 3, 4, 5},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanKeepEvery(d, s, 3); },
                 {{0, 10}, {1, 30}, {4, 20}}, {1, 2}},
        PlanCase{"SpeedTwoHalves", k5, {},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanSpeed(d, s, 2.0); },
                 {{0, 50}, {1, 100}, {2, 150}, {3, 200}, {4, 250}}, {0, 1, 2, 3, 4}},
        PlanCase{"SpeedStopsAtTwentyAndHundredths", {40, 100, 1000}, {},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanSpeed(d, s, 3.0); },
                 {{0, 20}, {1, 30}, {2, 330}}, {0, 1, 2}},
        PlanCase{"SlowerStopsAtTheLongestDelay", {400000}, {},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanSpeed(d, s, 0.5); },
                 {{0, 655350}}, {0}},
        PlanCase{"SetDelayOfSelected", k5, {1, 3},
                 [](const std::vector<int>& d, const FrameSelection& s) { return PlanSetDelay(d, s, 7); },
                 {{0, 100}, {1, 20}, {2, 300}, {3, 20}, {4, 500}}, {1, 3}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(FramePlans, SelectionOutsideTheListIsRefused) {
    // Index 5 is one past five frames. Move accepts 5, as MoveToEnd shows, but not 6. A step of 0
    // and a factor of 0 are refused too.
    EXPECT_THROW(PlanReverse(k5, {5}), ArgumentError);
    EXPECT_THROW(PlanMove(k5, {0}, 6), ArgumentError);
    EXPECT_THROW(PlanKeepEvery(k5, {}, 0), ArgumentError);
    EXPECT_THROW(PlanSpeed(k5, {}, 0.0), ArgumentError);
}

// The pictures follow their delays through the operations, and a list of richer entries
// takes the same plan.
TEST(TimedFrames, PicturesTravelWithTheirFrames) {
    TimedFrames frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back({std::make_shared<const Raster>(test::MakeSolid(4, 3, MakeRgb(std::uint8_t(i * 60), 0, 0))),
                          100 * (i + 1)});
    frames[2].picture = frames[1].picture; // 1 and 2 look alike
    // Frame 2 shares frame 1's picture, so tolerance 0 merges it: 200 + 300 = 500.
    const TimedFrames deduped = RemoveDuplicates(frames, 0);
    ASSERT_EQ(deduped.size(), 3u);
    EXPECT_EQ(deduped[1].delayMs, 500);
    // Yoyo of three frames appends only the middle one, which carries frame 1's picture.
    const TimedFrames yoyo = Yoyo(deduped);
    ASSERT_EQ(yoyo.size(), 4u);
    EXPECT_EQ(yoyo[3].picture, frames[1].picture);

    struct Entry {
        int number, offX, delay;
    };
    const std::vector<Entry> entries = {{7, -3, 100}, {8, 4, 200}, {9, 5, 300}};
    // ApplyPlan reorders any element type by the plan's sources and hands each planned delay to
    // the setter, so number and offX travel with their entry.
    const std::vector<Entry> reversed =
        ApplyPlan(entries, PlanReverse({100, 200, 300}, {}), [](Entry& e, int d) { e.delay = d; });
    EXPECT_EQ(reversed[0].number, 9);
    EXPECT_EQ(reversed[0].offX, 5);
    EXPECT_EQ(reversed[0].delay, 300);
}

TEST(TimedFrames, MeanAbsoluteDifferencePerChannel) {
    const Raster black = test::MakeSolid(8, 2, kBlack);
    Raster half = black;
    for (int x = 0; x < 4; ++x) half.scanLine(0)[3 * x + 1] = 200; // green of 4 of 16 pixels
    EXPECT_DOUBLE_EQ(MeanAbsoluteDifference(black, black), 0.0);
    // 4 pixels of 16 differ by 200 in one channel: 800 over 48 channel values gives about 16.7.
    EXPECT_DOUBLE_EQ(MeanAbsoluteDifference(black, half), 4 * 200 / 48.0);
    // Pictures of different sizes give more than 255, which no same-sized pair can reach.
    EXPECT_GT(MeanAbsoluteDifference(black, test::MakeSolid(8, 3, kBlack)), 255.0);
}

} // namespace
} // namespace kv
