// The GIF extension blocks a frame carries (graphic control, plain text, comment,
// application and the looping extension), each reading and writing its own bytes.
#pragma once
#include "core/stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class GifFrame;

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

class GifExtension {
public:
    explicit GifExtension(GifFrame& owner) : owner_(&owner) {}
    virtual ~GifExtension() = default;
    virtual std::uint8_t label() const = 0;
    // Introducer, label and content.
    virtual void saveToStream(Stream& s) const = 0;
    // Reads introducer and label again, then the content; errors as GifError.
    void loadFromStream(Stream& s);
    GifFrame& subImage() const { return *owner_; }

protected:
    virtual void loadContent(Stream& s) = 0;
    GifFrame* owner_;
};

class GifGraphicControlExtension : public GifExtension {
public:
    // Makes itself the image's graphic control extension when the image has none yet.
    explicit GifGraphicControlExtension(GifFrame& owner);
    ~GifGraphicControlExtension() override;
    std::uint8_t label() const override { return kGraphicControlLabel; }
    void saveToStream(Stream& s) const override;

    std::uint8_t blockSize = 4;
    std::uint8_t packed = 0;            // bit 0 transparent, bit 1 user input, bits 2..4 disposal
    std::uint16_t delay = 0;            // hundredths of a second
    std::uint8_t transparentColorIndex = 0;
    std::uint8_t terminator = 0;

    int disposal() const { return (packed >> 2) & 7; }
    void setDisposal(int d) { packed = std::uint8_t((packed & ~0x1C) | ((d & 7) << 2)); }
    bool userInput() const { return packed & 2; }
    void setUserInput(bool v) { packed = std::uint8_t(v ? packed | 2 : packed & ~2); }
    bool transparent() const { return packed & 1; }
    // Also sets the image's transparent flag.
    void setTransparent(bool v);
    // An index not below the active colour map's count (when above 0) warns
    // "Invalid color index" and stores 0.
    void setTransparentColor(int index);

protected:
    void loadContent(Stream& s) override;
};

class GifTextExtension : public GifExtension {
public:
    using GifExtension::GifExtension;
    std::uint8_t label() const override { return kPlainTextLabel; }
    void saveToStream(Stream& s) const override;
    std::array<std::uint8_t, 13> header{}; // the plain-text header block as stored
    std::vector<std::string> text;         // one line per sub-block read

protected:
    void loadContent(Stream& s) override;
};

class GifCommentExtension : public GifExtension {
public:
    using GifExtension::GifExtension;
    std::uint8_t label() const override { return kCommentLabel; }
    void saveToStream(Stream& s) const override;
    std::vector<std::string> text;

protected:
    void loadContent(Stream& s) override;
};

class GifApplicationExtension : public GifExtension {
public:
    using GifExtension::GifExtension;
    std::uint8_t label() const override { return kApplicationLabel; }
    void saveToStream(Stream& s) const override;
    std::array<std::uint8_t, 8> identifier{};
    std::array<std::uint8_t, 3> authentication{};

protected:
    void loadContent(Stream& s) override;
    // The data sub-blocks after the identifier; the base class has no reader.
    virtual void saveData(Stream& s) const;
    virtual void loadData(Stream& s);
};

class GifLoopExtension : public GifApplicationExtension {
public:
    explicit GifLoopExtension(GifFrame& owner);
    std::uint16_t loops = 0;      // 0 = endless
    std::uint32_t bufferSize = 0; // written only when not 0

protected:
    void saveData(Stream& s) const override;
    void loadData(Stream& s) override;
};

struct GifBlock {
    std::vector<std::uint8_t> data; // size byte is Data.size()
};

class GifUnknownAppExtension : public GifApplicationExtension {
public:
    using GifApplicationExtension::GifApplicationExtension;
    std::vector<GifBlock> blocks;

protected:
    void saveData(Stream& s) const override;
    void loadData(Stream& s) override;
};

} // namespace kv
