// The format registry against what reads it: every extension a reader is registered
// under reaches that reader and loads a real file, and every open-dialog filter offers it.
#include "formats/format_registry.h"
#include "formats/picture_writers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// The filter's entries as (label, patterns) pairs.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& filter) {
    // Splits on every '|' into alternating label and pattern parts. For example, "All
    // graphics|*.bmp;*.png|BMP|*.bmp" gives two pairs.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(filter.substr(start, bar - start));
    parts.push_back(filter.substr(start));
    std::vector<std::pair<std::string, std::string>> out;
    // A trailing label with no pattern part is dropped, because i+1 must be a valid index.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

// Wrapping both sides in ';' matches whole patterns only: "*.tif" is found in "*.bmp;*.tif" but
// not in "*.tiff".
bool HasPattern(const std::string& patterns, const std::string& extension) {
    return (";" + patterns + ";").find(";*" + extension + ";") != std::string::npos;
}

std::string Upper(std::string s) {
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class EveryReader : public testing::TestWithParam<std::size_t> {
protected:
    // The parameter is an index into PictureFormats, so each registered format runs every test
    // below.
    const FormatInfo& format() const { return PictureFormats()[GetParam()]; }
};

TEST_P(EveryReader, ItsExtensionsReachItsReaderInAnyCase) {
    for (const char* e : format().extensions) {
        // A bare "x" plus the extension is enough for a file name. The second check shows that the
        // lookup ignores case.
        EXPECT_EQ(PictureFormatOf(std::string("x") + e), format().reader) << e;
        EXPECT_EQ(PictureFormatOf("x" + Upper(e)), format().reader) << e;
    }
}

TEST_P(EveryReader, EveryOpenFilterOffersItsExtensions) {
    const std::string filters[] = {OpenPictureFilter(FilterLabels::Extensions, false),
                                   OpenPictureFilter(FilterLabels::Extensions, true),
                                   OpenPictureFilter(FilterLabels::Names, true)};
    for (const std::string& filter : filters) {
        const auto entries = Entries(filter);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front().first, "All graphics");
        for (const char* e : format().extensions) {
            EXPECT_TRUE(HasPattern(entries.front().second, e)) << filter << e;
            EXPECT_TRUE(HasPattern(AllPicturesMask(), e)) << e;
            int own = 0;
            // Each bool adds 0 or 1, counting the entries after "All graphics" that list the
            // extension.
            for (std::size_t i = 1; i < entries.size(); ++i) own += HasPattern(entries[i].second, e);
            EXPECT_EQ(own, 1) << filter << e; // exactly one entry of its own
        }
    }
}

// A picture written by the format's own writer, under every extension its reader is
// registered for, loads through the loader at its size.
TEST_P(EveryReader, TheLoaderReadsAFileUnderEveryExtension) {
    if (!format().writes()) GTEST_SKIP() << format().name << " has no writer to make a file with";
    test::TempDir t;
    const Raster picture = test::MakePattern(23, 17);
    for (const char* e : format().extensions) {
        const auto path = t / (std::string("picture") + e);
        PictureParams params;
        // The default writer options fill params before SavePictureFile uses them.
        ApplyWriterOptions(format().writer, WriterOptions{}, params);
        SavePictureFile(path, format().writer, picture, params);
        const std::optional<Raster> loaded = LoadPictureFile(path);
        ASSERT_TRUE(loaded) << path;
        EXPECT_EQ(loaded->width(), 23) << e;
        EXPECT_EQ(loaded->height(), 17) << e;
    }
}

// Test names may hold only letters, digits and underscores, so every other character of a format
// name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Registry, EveryReader, testing::Range<std::size_t>(0, PictureFormats().size()),
                         [](const auto& i) {
                             std::string name = PictureFormats()[i.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(Registry, WritersAreChosenByTheirExtensionsOnly) {
    for (const FormatInfo& f : PictureFormats()) {
        // Each write extension must lead back to the format's own writer.
        for (const char* e : f.writeExtensions) EXPECT_EQ(OutputFormatOf(std::string("x") + e), f.writer) << e;
        for (const char* e : f.extensions) {
            // An extension the reader accepts but the writer does not list must map to no output
            // format, so saving never picks a writer from a read-only extension.
            const bool writes = std::find_if(f.writeExtensions.begin(), f.writeExtensions.end(),
                                             [&](const char* w) { return std::string(w) == e; }) != f.writeExtensions.end();
            if (!writes) {
                EXPECT_EQ(OutputFormatOf(std::string("x") + e), OutputFormat::None) << e;
            }
        }
    }
}

} // namespace
