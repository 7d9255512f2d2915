// kelvora-cli edit IN OUT OP...: applies editing operations in order to one picture, as
// Apply does to a captured frame, and writes the result as a BMP frame file.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "formats/bmp/bmp_writer.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "editing/editing.h"
#include "formats/picture_loader.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>

namespace kv::cli {

namespace {

// These ranges are the ones ParseOperation enforces through Ranged, so a change here must be
// matched there. FILTER indexes the names in the order listed.
const char* kUsage =
    "usage: kelvora-cli edit IN OUT OP...\n"
    "  loads IN by its extension, applies each OP in order and writes OUT (.bmp)\n"
    "  operations:\n"
    "    resample:W:H:FILTER   W, H 1..9999; FILTER 0..9 (None, Triangle, Hermite, Bell,\n"
    "                          BSpline, Lanczos3, Mitchell, Nearest, Linear, FastLinear)\n"
    "    crop:X:Y:W:H          each 0..9999; W or H 0 leaves the picture unchanged\n"
    "    rotate:ANGLE[:aa]     ANGLE -359..359 degrees counterclockwise; aa antialiases\n"
    "    flip:h  flip:v        mirror left-right or top-bottom\n"
    "    negative  equalize    invert; histogram auto-equalize\n"
    "    contrast:C            C -100..100\n"
    "    brightness:B          B -255..255\n"
    "    rgb:R:G:B             each -255..255\n"
    "    hsv:H:S:V             H -180..180, S and V -100..100\n"
    "    hsl:H:S:L             H -180..180, S and L -100..100\n";

using Operation = std::function<void(Raster&)>;

// Parts are split on ':'. Empty text gives no parts at all, and "resample:10:20:1" gives four.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ':')) parts.push_back(part);
    // getline produces no empty field after a final ':', so one is added. For example, "flip:"
    // becomes {"flip", ""} and is then refused as a bad direction, not for its value count.
    if (!text.empty() && text.back() == ':') parts.emplace_back();
    return parts;
}

// Both bounds are inclusive, and the error repeats the text exactly as given.
int Ranged(const std::string& text, const std::string& what, int lo, int hi) {
    const int v = ParseInt(text, what);
    if (v < lo || v > hi)
        throw UsageError(what + " " + text + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// One OP argument to the operation it stands for; every value is checked here, before
// anything is loaded.
Operation ParseOperation(const std::string& text) {
    const std::vector<std::string> p = Split(text);
    // An empty OP has no parts, so the name falls back to the text, and it ends as an unknown
    // operation.
    const std::string& name = p.empty() ? text : p[0];
    // expect counts only the values after the name. "crop:0:0:10:10" splits into five parts, so
    // expect(4) passes.
    auto expect = [&](std::size_t values) {
        if (p.size() != values + 1)
            throw UsageError("operation \"" + text + "\" needs " + std::to_string(values) + " value(s)");
    };
    if (name == "resample") {
        expect(3);
        const int w = Ranged(p[1], "width", 1, 9999), h = Ranged(p[2], "height", 1, 9999);
        const int f = Ranged(p[3], "filter", 0, kResampleFilterCount - 1);
        return [=](Raster& b) { Resample(b, w, h, ResampleFilter(f)); };
    }
    if (name == "crop") {
        expect(4);
        const int x = Ranged(p[1], "offset X", 0, 9999), y = Ranged(p[2], "offset Y", 0, 9999);
        const int w = Ranged(p[3], "width", 0, 9999), h = Ranged(p[4], "height", 0, 9999);
        return [=](Raster& b) { CropRect(b, x, y, w, h); };
    }
    if (name == "rotate") {
        // Rotate takes one or two values, so the count is checked directly, not with expect.
        if (p.size() != 2 && p.size() != 3) throw UsageError("operation \"" + text + "\" needs ANGLE[:aa]");
        const int angle = Ranged(p[1], "angle", -359, 359);
        if (p.size() == 3 && p[2] != "aa") throw UsageError("unknown rotate option \"" + p[2] + "\"");
        // aa is true only when a third part is present, which was already checked to be "aa".
        const bool aa = p.size() == 3;
        return [=](Raster& b) { Rotate(b, angle, aa, kWorkImageBackground); };
    }
    if (name == "flip") {
        expect(1);
        if (p[1] == "h") return [](Raster& b) { Flip(b, FlipDirection::Horizontal); };
        if (p[1] == "v") return [](Raster& b) { Flip(b, FlipDirection::Vertical); };
        throw UsageError("flip direction must be h or v, not \"" + p[1] + "\"");
    }
    if (name == "negative") {
        expect(0);
        return [](Raster& b) { Negative(b); };
    }
    if (name == "equalize") {
        expect(0);
        return [](Raster& b) { EqualizeHistogram(b); };
    }
    if (name == "contrast") {
        expect(1);
        const int c = Ranged(p[1], "contrast", -100, 100);
        return [=](Raster& b) { Contrast(b, c); };
    }
    if (name == "brightness") {
        expect(1);
        const int v = Ranged(p[1], "brightness", -255, 255);
        // Brightness adds the same offset to each channel: brightness:-20 equals rgb:-20:-20:-20.
        return [=](Raster& b) { AddChannelOffsets(b, v, v, v); };
    }
    if (name == "rgb") {
        expect(3);
        const int r = Ranged(p[1], "red", -255, 255), g = Ranged(p[2], "green", -255, 255),
                  bl = Ranged(p[3], "blue", -255, 255);
        return [=](Raster& b) { AddChannelOffsets(b, r, g, bl); };
    }
    if (name == "hsv" || name == "hsl") {
        expect(3);
        const int h = Ranged(p[1], "hue", -180, 180), s = Ranged(p[2], "saturation", -100, 100),
                  v = Ranged(p[3], name == "hsv" ? "value" : "luminosity", -100, 100);
        if (name == "hsv") return [=](Raster& b) { AdjustHsv(b, h, s, v); };
        return [=](Raster& b) { AdjustHsl(b, h, s, v); };
    }
    throw UsageError("unknown operation \"" + text + "\"");
}

std::string LowerExt(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    // The unsigned char parameter keeps std::tolower away from negative char values.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

} // namespace

int CmdEdit(int argc, char** argv) {
    return RunSubcommand("edit", kUsage, argc, argv, {}, {}, [&](const Args& a) {
        if (a.positional.size() < 3) throw UsageError("expected IN, OUT and at least one OP");
        const std::filesystem::path in = a.positional[0], out = a.positional[1];
        // The comparison ignores case, so "OUT.BMP" is accepted; a name without an extension is
        // reported with an empty type.
        if (LowerExt(out) != ".bmp") throw UsageError("cannot write files of type \"" + LowerExt(out) + "\"");
        std::vector<Operation> ops;
        // Every OP is parsed before IN is loaded, so a bad OP ends as a usage error without
        // reading IN or writing OUT.
        for (std::size_t i = 2; i < a.positional.size(); ++i) ops.push_back(ParseOperation(a.positional[i]));

        std::optional<Raster> picture;
        try {
            // A LoadPictureFile result with no value means the type has no reader, which is
            // reported at the check below.
            picture = LoadPictureFile(in);
        } catch (const LoadError&) {
            throw; // the loader's message already names the file
        } catch (const std::exception& e) {
            throw KelvoraError(in.string() + ": " + e.what());
        }
        if (!picture) throw KelvoraError(in.string() + ": not a picture type that can be read");
        // Frame files are always 24-bit, whatever form the loader delivered.
        picture->setPixelFormat(PixelFormat::Bgr24);
        // Operations run in the order given, so crop then resample can differ from resample then
        // crop.
        for (const Operation& op : ops) op(*picture);
        try {
            // The picture is written to a temporary path handed in by SaveFileAtomically.
            SaveFileAtomically(out, [&](const std::filesystem::path& temp) { SaveBitmapFile(temp, *picture); });
        } catch (const std::exception& e) {
            // Any save failure is reported with OUT's path in front of its message.
            throw KelvoraError(out.string() + ": " + e.what());
        }
        return int(kOk);
    });
}

} // namespace kv::cli
