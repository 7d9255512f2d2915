// The fixture table shared by the oracle and damage tests: each row makes one picture
// file from small synthetic sources with an independent tool, and names the tool that
// decodes it for comparison.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

struct FixtureCase {
    const char* name;   // test name
    const char* File;   // file name of the fixture (its extension picks our decoder)
    const char* Make;   // shell command; {ppm} {pgm} {pbm} sources, {out} the fixture, {dir}
    const char* Oracle; // shell command writing the tool's decode to {ref} (raw PPM/PGM); "" = default
    int Tolerance;      // largest channel difference allowed
    int bits;           // BitsPerSample the load must record (-1: not checked)
    int Samples;        // SamplesPerPixel the load must record (-1: not checked)
};

const std::vector<FixtureCase>& FixtureCases();

// Folder holding the sources and the fixtures made so far (one per test run).
const std::filesystem::path& FixtureDir();
// Makes the fixture when needed; returns its path (empty when its tool failed).
std::filesystem::path MakeFixture(const FixtureCase& c);
// The tool's own decode of the fixture, as a raw PNM path.
std::filesystem::path OracleDecode(const FixtureCase& c);

// Synthetic source size: odd on purpose, so row padding and odd nibbles show.
constexpr int kSourceWidth = 23;
constexpr int kSourceHeight = 15;

} // namespace kv::test
