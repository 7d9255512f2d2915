// Byte streams that readers and writers work on: an abstract stream, a memory stream
// (what tests and previews use) and a file stream (a few lines around the same calls).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kv {

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to n bytes; returns how many were read (fewer only at the end).
    virtual std::size_t Read(void* buf, std::size_t n) = 0;
    // Writes n bytes or throws EWriteError.
    virtual void Write(const void* buf, std::size_t n) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual void Seek(std::uint64_t pos) = 0;
    virtual std::uint64_t Size() const = 0;

    // Reads exactly n bytes or throws ELoadError("Stream read error").
    void ReadBuffer(void* buf, std::size_t n);
    void WriteBuffer(const void* buf, std::size_t n) { Write(buf, n); }
    std::uint8_t ReadByte();
    void WriteByte(std::uint8_t b) { Write(&b, 1); }
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::uint64_t Remaining() const { return Size() > Position() ? Size() - Position() : 0; }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    std::size_t Read(void* buf, std::size_t n) override;
    void Write(const void* buf, std::size_t n) override;
    std::uint64_t Position() const override { return pos_; }
    void Seek(std::uint64_t pos) override { pos_ = pos; }
    std::uint64_t Size() const override { return data_.size(); }

    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t>& Data() { return data_; }
    void Clear() { data_.clear(); pos_ = 0; }

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

class TFileStream : public TStream {
public:
    enum Mode { OpenRead, Create };
    // Opens or creates the file; throws ELoadError (read) or EWriteError (create) naming it.
    TFileStream(const std::filesystem::path& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buf, std::size_t n) override;
    void Write(const void* buf, std::size_t n) override;
    std::uint64_t Position() const override;
    void Seek(std::uint64_t pos) override;
    std::uint64_t Size() const override;
    // Flushes to the disk; throws EWriteError when the data could not be stored.
    void Flush();

private:
    std::FILE* f_ = nullptr;
    std::filesystem::path path_;
};

// Whole file into memory; throws ELoadError naming the file. Refuses files over 1 GiB.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

} // namespace kv
