// kelvora-cli formats and the writer options' help against the format registry: every
// format is listed with its extensions, and every writer option with the registry's
// values and default, in the list and in convert's and export's help alike.
#include "formats/format_registry.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

std::string CliOutput(const std::string& args) {
    std::string out;
    EXPECT_EQ(test::run(std::string(KV_CLI) + " " + args + " 2>&1", &out), 0) << args << out;
    return out;
}

// "--quality 0..100 [50]", computed here from the option's fields.
std::string Expected(const FormatOption& o, const std::string& as = {}) {
    std::string s = as.empty() ? std::string("--") + o.name : as;
    if (o.kind != OptionKind::Flag) s += " " + o.range();
    if (o.kind != OptionKind::Flag && !o.defaultText().empty()) s += " [" + o.defaultText() + "]";
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

TEST(FormatsCommand, ListsEveryFormatWithItsExtensionsAndEveryWriterOption) {
    const std::vector<std::string> lines = Lines(CliOutput("formats"));
    std::size_t at = 0;
    for (const FormatInfo& f : PictureFormats()) {
        // The format's own line, in table order, then one line per writer option.
        while (at < lines.size() && lines[at].find(std::string("  ") + f.name + " ") == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << f.name;
        const std::string& line = lines[at];
        EXPECT_EQ(line.substr(0, 2), std::string(f.reads() ? "R" : "-") + (f.writes() ? "W" : "-")) << line;
        for (const char* e : f.extensions) EXPECT_NE(line.find(std::string(" ") + e), std::string::npos) << line << e;
        if (!f.writes()) continue;
        for (const FormatOption& o : f.options) {
            ++at;
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at], "      " + Expected(o)) << f.name;
        }
    }
}

TEST(FormatsCommand, ConvertAndExportHelpShowTheSameRangesAndDefaults) {
    const std::string convert = CliOutput("convert --help");
    const std::string exportHelp = CliOutput("export --help");
    for (const FormatInfo& f : PictureFormats())
        for (const FormatOption& o : f.options) {
            EXPECT_NE(convert.find(Expected(o)), std::string::npos) << f.name << " " << Expected(o);
            const bool tgaName = f.writer == OutputFormat::Tga && std::string(o.name) == "name";
            const std::string asExport = Expected(o, tgaName ? "--tga-name" : "");
            EXPECT_NE(exportHelp.find(asExport), std::string::npos) << f.name << " " << asExport;
        }
}

} // namespace
