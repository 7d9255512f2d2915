// The animation model: the entries with their labels, the canvas, and the operations on them.
#include "composer/animation_model.h"

#include "composer/animation_import.h"

#include "composer/gif_fit_size.h"

#include "composer/gif_import.h"
#include "composer/gif_import_as_shown.h"
#include "composer/gif_optimize.h"
#include "composer/avi_export.h"
#include "core/errors.h"
#include "core/worker_pool.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "timeline/timed_frames.h"
#include "transitions/generator.h"
#include "video/frame_range_reader.h"

#include <algorithm>
#include <future>
#include <map>
#include <numeric>

namespace kv {

namespace {

// Turns a zero-based index into a one-based label, so 0 gives "Image 1". Callers pass the current
// label count, so each new label numbers on from the last one.
QString LabelFor(int i) { return QStringLiteral("Image ") + QString::number(i + 1); }

// The frames a save took along, by number. `beforeRead` runs before a picture is read
// and may raise to stop.
class HeldFrames : public FrameSource {
public:
    // Indexes the frames by their number. If two frames share a number, the later one wins. The
    // map keeps raw pointers into `frames`, so that vector must outlive this source; in the static
    // save functions it is `data.frames`, which does.
    explicit HeldFrames(const std::vector<FrameRef>& frames, std::function<void()> beforeRead = {})
        : beforeRead_(std::move(beforeRead)) {
        for (const FrameRef& f : frames) byNumber_[f->number()] = f.get();
    }
    // `beforeRead_` runs before the lookup, even for a number that is not held, so a stop request
    // raised there ends the read before any picture is fetched. An unknown number yields null.
    std::shared_ptr<const Raster> picture(int number) const override {
        if (beforeRead_) beforeRead_();
        const auto it = byNumber_.find(number);
        return it == byNumber_.end() ? nullptr : it->second->picture();
    }
    bool has(int number) const override { return byNumber_.count(number) != 0; }

private:
    std::map<int, const StoredFrame*> byNumber_;
    std::function<void()> beforeRead_;
};

} // namespace

AnimationModel::AnimationModel(const Workspace& workspace, std::size_t memoryBudget, QObject* parent)
    : QObject(parent), workspace_(workspace), store_(std::make_unique<FrameStore>(workspace, memoryBudget)) {}

// The store is closed, not cleared, so the entries' frame files remain on disk.
AnimationModel::~AnimationModel() {
    store_->close(); // the files of the entries stay for a start after an abnormal end
}

// Valid positions are 0 to count() - 1, so on an empty list every index raises.
void AnimationModel::checkIndex(int i) const {
    if (i < 0 || i >= count()) throw KelvoraError("List index out of bounds (" + std::to_string(i) + ")");
}

const AnimationEntry& AnimationModel::at(int i) const {
    checkIndex(i);
    return entries_[std::size_t(i)];
}

// Only the frame number and offsets go into the FrameEntry; the entry's delay is not carried.
FrameEntry AnimationModel::entry(int i) const {
    const AnimationEntry& e = at(i);
    return {e.frame->number(), e.offX, e.offY};
}

std::vector<FrameEntry> AnimationModel::frameEntries() const {
    std::vector<FrameEntry> out;
    for (const AnimationEntry& e : entries_) out.push_back({e.frame->number(), e.offX, e.offY});
    return out;
}

std::vector<int> AnimationModel::numbers() const {
    std::vector<int> out;
    for (const AnimationEntry& e : entries_) out.push_back(e.frame->number());
    return out;
}

std::vector<int> AnimationModel::offsetsX() const {
    std::vector<int> out;
    for (const AnimationEntry& e : entries_) out.push_back(e.offX);
    return out;
}

std::vector<int> AnimationModel::offsetsY() const {
    std::vector<int> out;
    for (const AnimationEntry& e : entries_) out.push_back(e.offY);
    return out;
}

std::vector<int> AnimationModel::delays() const {
    std::vector<int> out;
    for (const AnimationEntry& e : entries_) out.push_back(e.delayMs);
    return out;
}

std::shared_ptr<const Raster> AnimationModel::picture(int i) const { return at(i).frame->picture(); }

// Returns without signalling when width, height, background and stretch all match the current
// canvas, so repeated calls do not emit canvasChanged again.
void AnimationModel::setCanvas(const CanvasParams& canvas) {
    if (canvas.width == canvas_.width && canvas.height == canvas_.height && canvas.background == canvas_.background &&
        canvas.stretch == canvas_.stretch)
        return;
    canvas_ = canvas;
    emit canvasChanged();
}

void AnimationModel::setCanvasSize(int width, int height) {
    CanvasParams c = canvas_;
    c.width = width;
    c.height = height;
    setCanvas(c);
}

// The canvas only grows: each side is clamped to kMaxCanvasSize and then kept at least as large as
// it is now. For example, a 300x200 canvas and a 12000x150 frame give 10000x200.
void AnimationModel::growCanvasTo(int width, int height) {
    setCanvasSize(std::max(canvas_.width, std::min(width, kMaxCanvasSize)),
                  std::max(canvas_.height, std::min(height, kMaxCanvasSize)));
}

void AnimationModel::setDelay(int delayMs) {
    // Reports a change even when the field already holds `delayMs` if the entries differ from it.
    // For example, with the field at 500 and every entry at 300, setting 500 still signals,
    // because the entries move to 500.
    const bool changed = delayMs != delayMs_ || !uniformDelay() || (!empty() && entries_[0].delayMs != delayMs);
    delayMs_ = delayMs;
    for (AnimationEntry& e : entries_) e.delayMs = delayMs;
    if (changed) {
        emit delayChanged();
        // listChanged goes out only when there are entries whose delays actually moved.
        if (!empty()) emit listChanged();
    }
}

// Leaves the field's delay untouched, so after this uniformDelay() may be false while delayMs()
// still shows the old common value.
void AnimationModel::setEntryDelay(int i, int delayMs) {
    checkIndex(i);
    if (entries_[std::size_t(i)].delayMs == delayMs) return;
    entries_[std::size_t(i)].delayMs = delayMs;
    emit entryChanged(i);
}

bool AnimationModel::uniformDelay() const {
    // On an empty list all_of is true without evaluating the lambda, so front() is only reached
    // when an entry exists.
    return std::all_of(entries_.begin(), entries_.end(),
                       [&](const AnimationEntry& e) { return e.delayMs == entries_.front().delayMs; });
}

void AnimationModel::setOffset(int i, int offX, int offY) {
    checkIndex(i);
    AnimationEntry& e = entries_[std::size_t(i)];
    if (e.offX == offX && e.offY == offY) return;
    e.offX = offX;
    e.offY = offY;
    emit entryChanged(i);
}

void AnimationModel::insert(int p, FrameRef frame) {
    // p == count() is accepted and inserts at the end. Any other p must be a valid index. The new
    // label is appended at the end, numbered by the label count, not placed at p.
    if (p != count()) checkIndex(p);
    entries_.insert(entries_.begin() + p, AnimationEntry{std::move(frame), delayMs_, 0, 0});
    labels_.append(LabelFor(int(labels_.size())));
    emit listChanged();
}

void AnimationModel::append(FrameRef frame, int offX, int offY, int delayMs) {
    // A negative delay, such as the default -1, takes the field's delay. Offsets are kept as
    // given.
    entries_.push_back(AnimationEntry{std::move(frame), delayMs < 0 ? delayMs_ : delayMs, offX, offY});
    labels_.append(LabelFor(int(labels_.size())));
    emit listChanged();
}

void AnimationModel::duplicate(int p) {
    checkIndex(p);
    AnimationEntry copy = entries_[std::size_t(p)];
    // The copy gets a frame of its own from the store. Inserting it at p pushes the original to p
    // + 1.
    copy.frame = store_->duplicate(copy.frame);
    entries_.insert(entries_.begin() + p, std::move(copy));
    labels_.clear();
    for (int i = 1; i <= count(); ++i) labels_.append(QStringLiteral("Image") + QString::number(i));
    emit listChanged();
}

void AnimationModel::swap(int i, int j) {
    checkIndex(i);
    checkIndex(j);
    // Labels are not swapped; they stay with their rows.
    std::swap(entries_[std::size_t(i)], entries_[std::size_t(j)]);
    emit listChanged();
}

void AnimationModel::remove(int p, int n) {
    // p is checked before `n`, so an invalid p raises even when n <= 0.
    checkIndex(p);
    if (n <= 0) return;
    // Checking the last index before erasing keeps a partial removal from happening. For example,
    // with 5 entries, p = 3 and n = 3 raise on index 5 and remove nothing.
    checkIndex(p + n - 1);
    entries_.erase(entries_.begin() + p, entries_.begin() + p + n);
    for (int k = 0; k < n && !labels_.isEmpty(); ++k) labels_.removeLast();
    emit listChanged();
}

void AnimationModel::clear() {
    entries_.clear();
    labels_.clear();
    emit listChanged();
}

void AnimationModel::replaceFrame(int p, FrameRef frame) {
    checkIndex(p);
    AnimationEntry& e = entries_[std::size_t(p)];
    e.frame = std::move(frame);
    // The entry keeps its delay; only its offsets are reset.
    e.offX = e.offY = 0;
    emit listChanged();
}

FrameRef AnimationModel::loadPicture(PictureLoader& io, const std::filesystem::path& path) {
    Raster picture;
    // A file the loader does not know (no decoder for its extension) would otherwise
    // become a frame of nothing; it is refused like a damaged one.
    if (!io.loadFromFile(path, picture) || picture.empty())
        throw LoadError(path.string() + ": not a picture file that can be loaded");
    // The loader's parameters go along so the frame file is written at the loaded picture's depth.
    return store_->add(picture, &io.params);
}

void AnimationModel::appendPictureFile(PictureLoader& io, const std::filesystem::path& path) {
    FrameRef frame = loadPicture(io, path);
    // The canvas follows the first picture only when the list was empty before this append.
    if (empty()) setCanvasSize(std::min(frame->width(), kMaxCanvasSize), std::min(frame->height(), kMaxCanvasSize));
    append(std::move(frame));
}

void AnimationModel::appendPictureFiles(const std::vector<std::filesystem::path>& paths,
                                        const std::function<void(int)>& step) {
    // Each load has a loader of its own: the depth of a frame file is that of its picture.
    std::vector<std::future<FrameRef>> loads;
    // The tasks capture the store by reference and each path by value. They never reach the model
    // itself, which stays on this thread.
    FrameStore& store = *store_;
    for (const std::filesystem::path& path : paths)
        loads.push_back(WorkerPool::shared().submit([&store, path] {
            PictureLoader io;
            Raster picture;
            if (!io.loadFromFile(path, picture) || picture.empty())
                throw LoadError(path.string() + ": not a picture file that can be loaded");
            return store.add(picture, &io.params);
        }));
    // If get() rethrows a LoadError or `step` raises, this destructor waits out the loads still
    // running. That way no task writes to the store after the function has left. Futures already
    // consumed by get() are invalid and skipped.
    struct Wait { // the loads read `paths` and the store: they end before this does
        std::vector<std::future<FrameRef>>& loads;
        ~Wait() {
            for (auto& f : loads)
                if (f.valid()) WorkerPool::wait(f);
        }
    } wait{loads};
    int done = 0;
    // Awaiting in submission order keeps the appended order equal to `paths`, whatever order the
    // loads finish in. Entries appended before a failing file stay.
    for (auto& load : loads) {
        WorkerPool::wait(load);
        FrameRef frame = load.get();
        if (empty()) setCanvasSize(std::min(frame->width(), kMaxCanvasSize), std::min(frame->height(), kMaxCanvasSize));
        append(std::move(frame));
        if (step) step(++done);
    }
}

void AnimationModel::appendCaptured(const std::vector<int>& capturedNumbers, const std::function<void(int)>& step) {
    int done = 0;
    for (int m : capturedNumbers) {
        // A captured number the store returns no frame for is skipped. It still counts in `step`,
        // so `done` reaches the number of inputs.
        if (FrameRef frame = store_->addCopyOfCaptured(m)) {
            growCanvasTo(frame->width(), frame->height());
            append(std::move(frame));
        }
        if (step) step(++done);
    }
}

void AnimationModel::appendVideoRange(FrameRangeReader& reader, const FrameRange& range,
                                      const std::function<void(int)>& step) {
    int done = 0;
    // Returning true asks the reader to continue. Each picture is moved into the store, and only
    // the first one on an empty list sets the canvas.
    reader.read(range, [&](std::int64_t, Raster&& picture) {
        if (empty()) setCanvasSize(std::min(picture.width(), kMaxCanvasSize), std::min(picture.height(), kMaxCanvasSize));
        append(store_->add(std::move(picture)));
        if (step) step(++done);
        return true;
    });
}

void AnimationModel::readGif(const std::filesystem::path& path, bool asShown, ReadGif& out,
                             const std::function<void()>& beforeFrame) {
    std::vector<FrameEntry> read;
    std::vector<int> delays;
    CanvasParams params; // the screen's size, grown from 0
    // The import writes frame files numbered from the store's next number. They are adopted
    // afterwards by those numbers.
    std::int32_t next = store_->nextNumber();
    // The frame files are written by the import; the entries it read before an error stay.
    struct Adopt {
        FrameStore& store;
        std::vector<FrameEntry>& read;
        std::vector<int>& delays;
        CanvasParams& params;
        ReadGif& out;
        ~Adopt() {
            out.screenWidth = params.width;
            out.screenHeight = params.height;
            for (std::size_t i = 0; i < read.size(); ++i) {
                const FrameEntry e = read[i];
                if (FrameRef frame = store.adopt(e.number)) {
                    const int delay = i < delays.size() ? delays[i] : -1;
                    out.entries.push_back({std::move(frame), delay, e.offX, e.offY});
                }
            }
        }
    } adopt{*store_, read, delays, params, out};
    // The screen starts at 0x0 with the current canvas background. The import grows the size as it
    // reads.
    params.background = canvas_.background;
    const AnimationFileKind kind = DetectAnimationFile(path); // WebP and APNG: whole frames
    // WebP and APNG return their delays. The GIF readers fill `delays` through the pointer, using
    // either the as-shown or the plain reader.
    if (kind == AnimationFileKind::Webp || kind == AnimationFileKind::Png)
        delays = ImportAnimationFile(workspace_, path, read, params, next, beforeFrame);
    else
        (asShown ? ImportGifFileAsShown : ImportGifFile)(workspace_, path, read, params, next, beforeFrame, &delays);
}

// Each entry's delay of -1 falls back to the field's delay through append's negative-delay rule.
void AnimationModel::appendRead(const ReadGif& read) {
    growCanvasTo(read.screenWidth, read.screenHeight);
    for (const AnimationEntry& e : read.entries) append(e.frame, e.offX, e.offY, e.delayMs);
}

void AnimationModel::importGif(const std::filesystem::path& path, bool asShown,
                               const std::function<void()>& beforeFrame) {
    ReadGif read;
    // Appends what was read even when readGif raises. By then readGif's own guard has already
    // filled `read`, so a partial import stays in the list.
    struct Append {
        AnimationModel* model;
        ReadGif& read;
        ~Append() { model->appendRead(read); }
    } append{this, read};
    readGif(path, asShown, read, beforeFrame);
}

namespace {
// Both end pictures on the canvas; a missing picture leaves its end as the bare background.
void ComposeEnds(TransitionScratch& scratch, const AnimationModel::TransitionSource& source) {
    // The shared handles keep both pictures alive while the ends are composed. A null picture
    // passes as a null pointer.
    const std::shared_ptr<const Raster> first = source.first.frame->picture(), second = source.second.frame->picture();
    ComposeTransitionEnds(scratch, source.canvas.width, source.canvas.height, source.canvas.background,
                          {first.get(), source.first.offX, source.first.offY},
                          {second.get(), source.second.offX, source.second.offY});
}
} // namespace

void AnimationModel::insertTransition(int j, const std::function<int(int)>& effectAt,
                                      const std::function<void(int)>& step) {
    // Raises unless both j and j + 1 are valid.
    const TransitionSource source = transitionSource(j);
    TransitionScratch scratch;
    ComposeEnds(scratch, source);
    RenderTransitionSteps(scratch, effectAt, [&](int k, const Raster& mix) {
        // Each step becomes a new frame inserted at j + k, with offsets 0, 0 and the field's
        // delay. Later entries shift right with every insertion.
        insert(j + k, store_->add(Raster(mix)));
        if (step) step(k);
    });
}

AnimationModel::TransitionSource AnimationModel::transitionSource(int j) const {
    checkIndex(j);
    checkIndex(j + 1);
    // The entries are copied, which shares their frame handles. The rendering can then run on
    // another thread after the list has changed.
    return {entries_[std::size_t(j)], entries_[std::size_t(j + 1)], canvas_};
}

std::vector<Raster> AnimationModel::renderTransition(const TransitionSource& source,
                                                     const std::function<int(int)>& effectAt,
                                                     const std::function<void(int)>& step) {
    TransitionScratch scratch;
    ComposeEnds(scratch, source);
    std::vector<Raster> steps;
    RenderTransitionSteps(scratch, effectAt, [&](int k, const Raster& mix) {
        steps.push_back(mix);
        if (step) step(k);
    });
    return steps;
}

// Only j is checked. Step k goes to j + 1 + k: with j = 2 and three steps they take positions 3, 4
// and 5, and the old entry 3 moves to 6. Past the last entry, insert's count() case appends.
void AnimationModel::insertTransitionSteps(int j, std::vector<Raster> steps) {
    checkIndex(j);
    for (std::size_t k = 0; k < steps.size(); ++k) insert(j + 1 + int(k), store_->add(std::move(steps[k])));
}

AnimationSaveData AnimationModel::saveData(bool backward, int threads, bool optimize) const {
    AnimationSaveData data;
    data.canvas = canvas_;
    data.options.backward = backward;
    data.options.threads = threads;
    data.options.optimize = optimize;
    // The common GIF delay comes from the first entry, or from the field when there are no
    // entries.
    data.options.delayHundredths = DelayHundredths(empty() ? delayMs_ : entries_.front().delayMs);
    for (const AnimationEntry& e : entries_) {
        data.frames.push_back(e.frame);
        data.entries.push_back({e.frame->number(), e.offX, e.offY});
    }
    if (!uniformDelay()) {
        // In the order the frames are written.
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            // Backward saves write the entries last first: with 4 entries, k = 0 reads entry 3.
            const AnimationEntry& e = entries_[backward ? entries_.size() - 1 - k : k];
            data.options.frameDelays.push_back(DelayHundredths(e.delayMs));
        }
    }
    return data;
}

std::vector<std::uint8_t> AnimationModel::buildGif(const AnimationSaveData& data, const GifSaveHooks& hooks,
                                                   std::uint64_t maxBytes) {
    // A maxBytes of 0 builds once at the given options. Any other value searches for the best
    // quality that fits. The temporary HeldFrames lives until the build returns.
    if (maxBytes > 0) return fitGif(data, maxBytes, hooks).bytes;
    return BuildAnimatedGif(HeldFrames(data.frames), data.entries, data.canvas, data.options, hooks);
}

EstimateSample AnimationModel::estimateSample(const AnimationSaveData& data, const std::function<void()>& beforeFrame) {
    return ComposeEstimateSample(HeldFrames(data.frames, beforeFrame), data.entries, data.canvas, data.options);
}

std::vector<FrameEntry> AnimationModel::aviEntries(int& delayMs) const {
    std::vector<FrameEntry> entries = frameEntries();
    if (uniformDelay()) {
        delayMs = empty() ? delayMs_ : entries_.front().delayMs;
        return entries;
    }
    int base = 0;
    // Every delay counts as at least 1 in the common divisor. For example, delays 100, 150 and 50
    // give a base of 50, which is then raised to kMinAviDelay if it is smaller.
    for (const AnimationEntry& e : entries_) base = std::gcd(base, std::max(e.delayMs, 1));
    base = std::max(base, kMinAviDelay);
    delayMs = base;
    // Entry k ends at the sum of the delays before it and its own: its frames run up to
    // that time rounded to the rate, so the error never adds up.
    std::vector<FrameEntry> out;
    long long ends = 0, written = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        ends += entries_[k].delayMs;
        // Entry k runs up to its rounded end time. With base 50 and delays 100, 150, 50, the ends
        // 100, 250 and 300 give frames up to 2, 5 and 6: two, three and one frames. The written +
        // 1 floor gives every entry at least one frame even when its end does not round past the
        // frames already written.
        const long long upTo = std::max(written + 1, (ends + base / 2) / base);
        for (; written < upTo; ++written) out.push_back(entries[k]);
    }
    return out;
}

// Copies the vectors. Frames are shared handles, so no picture is duplicated.
AnimationSnapshot AnimationModel::snapshot() const { return {entries_, labels_, canvas_, delayMs_}; }

void AnimationModel::restore(const AnimationSnapshot& s) {
    entries_ = s.entries;
    labels_ = s.labels;
    const bool delay = delayMs_ != s.delayMs;
    delayMs_ = s.delayMs;
    // setCanvas signals only a real canvas change. delayChanged follows only if the field differs,
    // and listChanged always goes out last.
    setCanvas(s.canvas);
    if (delay) emit delayChanged();
    emit listChanged();
}

std::vector<TimedPicture> AnimationModel::timedFrames() const {
    std::vector<TimedPicture> out;
    // The picture may be null when the entry's frame has none.
    for (const AnimationEntry& e : entries_) out.push_back({e.frame->picture(), e.delayMs});
    return out;
}

void AnimationModel::replaceSelection(int first, int n, const std::vector<TimedPicture>& pictures) {
    // When first == count(), only an insertion at the end passes; with n > 0, the first check
    // already raises there. The range is checked before anything is touched.
    if (n > 0) checkIndex(first + n - 1);
    if (first != count()) checkIndex(first);
    // Maps each replaced entry's picture, by address, to the frame that held it, so that picture
    // can keep its frame.
    std::map<const Raster*, FrameRef> held;
    // Frames of the entries replaced are taken again for their own pictures.
    for (int i = first; i < first + n; ++i)
        if (const std::shared_ptr<const Raster> p = entries_[std::size_t(i)].frame->picture())
            held.emplace(p.get(), entries_[std::size_t(i)].frame);
    std::vector<AnimationEntry> made;
    for (const TimedPicture& t : pictures) {
        // Null pictures are skipped, so fewer entries than `pictures` may come out.
        if (!t.picture) continue;
        // A picture shown twice gets a frame (and a number) for each time.
        const auto it = held.find(t.picture.get());
        FrameRef frame;
        // A picture not held before gets a new frame. Its address is then recorded with null, so a
        // repeat of it also gets a new frame.
        if (it == held.end()) {
            frame = store_->add(Raster(*t.picture));
            held.emplace(t.picture.get(), nullptr);
        } else if (it->second) {
            frame = std::move(it->second);
            it->second = nullptr;
        } else {
            frame = store_->add(Raster(*t.picture));
        }
        made.push_back({std::move(frame), t.delayMs, 0, 0});
    }
    entries_.erase(entries_.begin() + first, entries_.begin() + first + n);
    entries_.insert(entries_.begin() + first, made.begin(), made.end());
    while (labels_.size() > count()) labels_.removeLast();
    while (labels_.size() < count()) labels_.append(LabelFor(int(labels_.size())));
    emit listChanged();
}

// ---- Timeline edits ----

void AnimationModel::applyPlan(const FramePlan& plan) {
    // Every source is checked before any change, so a plan with a bad index leaves the list
    // untouched.
    for (const PlannedFrame& f : plan.frames) checkIndex(f.source);
    std::vector<bool> used(entries_.size(), false);
    std::vector<AnimationEntry> made;
    made.reserve(plan.frames.size());
    for (const PlannedFrame& f : plan.frames) {
        AnimationEntry e = entries_[std::size_t(f.source)];
        // The first use of an entry takes its frame; each further use gets a duplicate. For
        // example, sources 0, 0, 1 give entry 0's frame, a copy of it, then entry 1's frame.
        // Offsets come from the source, and the delay comes from the plan.
        if (used[std::size_t(f.source)]) e.frame = store_->duplicate(e.frame);
        used[std::size_t(f.source)] = true;
        e.delayMs = f.delayMs;
        made.push_back(std::move(e));
    }
    setEntries(std::move(made));
}

void AnimationModel::setEntries(std::vector<AnimationEntry> entries) {
    // No checks are made: the entries are taken as given. Labels are then trimmed or extended from
    // the end.
    entries_ = std::move(entries);
    while (labels_.size() > count()) labels_.removeLast();
    while (labels_.size() < count()) labels_.append(LabelFor(int(labels_.size())));
    emit listChanged();
}

void AnimationModel::replaceFrames(const std::vector<int>& positions, const std::vector<FrameRef>& frames) {
    if (positions.size() != frames.size()) throw KelvoraError("replaceFrames: one frame per position");
    // All positions are checked before any frame is replaced, so a bad position changes nothing.
    for (int p : positions) checkIndex(p);
    for (std::size_t k = 0; k < positions.size(); ++k)
        if (frames[k]) entries_[std::size_t(positions[k])].frame = frames[k];
    emit listChanged();
}

void AnimationModel::appendEntries(const std::vector<AnimationEntry>& entries) {
    for (const AnimationEntry& e : entries) {
        // Entries are appended with their own delays and offsets; the canvas is not changed. A
        // single listChanged covers all of them, and none is sent for an empty input.
        entries_.push_back(e);
        labels_.append(LabelFor(int(labels_.size())));
    }
    if (!entries.empty()) emit listChanged();
}

GifSizeFit AnimationModel::fitGif(const AnimationSaveData& data, std::uint64_t maxBytes, const GifSaveHooks& hooks) {
    // The temporary HeldFrames indexes `data.frames`, which stays alive for the whole search.
    return FitGifToSize(HeldFrames(data.frames), data.entries, data.canvas, data.options, maxBytes, hooks);
}

} // namespace kv
