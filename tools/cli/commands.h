// The subcommands of kelvora-cli; each takes argv with argv[0] = its own name.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace kv::cli {

int CmdInfo(int argc, char** argv);
int CmdConvert(int argc, char** argv);
int CmdExport(int argc, char** argv);
int CmdGif(int argc, char** argv);
int CmdAvi(int argc, char** argv);
int CmdSave(int argc, char** argv);
int CmdImportGif(int argc, char** argv);
int CmdImport(int argc, char** argv);
int CmdEdit(int argc, char** argv);
int CmdTransition(int argc, char** argv);
int CmdFrames(int argc, char** argv);
int CmdRecord(int argc, char** argv);
int CmdFormats(int argc, char** argv);
int CmdProject(int argc, char** argv);

// "WIDTHxHEIGHT FRAMES DURATION_MS" of a video, or nothing when `path` is no video
// the backend can open (cmd_frames.cpp).
std::optional<std::string> VideoInfoLine(const std::filesystem::path& path);

} // namespace kv::cli
