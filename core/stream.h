// Byte streams that readers and writers work on: an abstract stream, a memory stream
// (what tests and previews use), a counting stream and a file stream.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to n bytes; returns how many were read (fewer only at the end).
    virtual std::size_t read(void* buf, std::size_t n) = 0;
    // Writes n bytes or throws WriteError.
    virtual void write(const void* buf, std::size_t n) = 0;
    virtual std::uint64_t position() const = 0;
    virtual void seek(std::uint64_t pos) = 0;
    virtual std::uint64_t size() const = 0;
    // Cuts the stream to `size` bytes (a writer that rewrote its file shorter); the
    // position is left where it is. Throws WriteError where the stream cannot shrink.
    virtual void truncate(std::uint64_t size);

    // Reads exactly n bytes or throws LoadError("Stream read error").
    void readBuffer(void* buf, std::size_t n);
    void writeBuffer(const void* buf, std::size_t n) { write(buf, n); }
    std::uint8_t readByte();
    void writeByte(std::uint8_t b) { write(&b, 1); }
    void writeU16(std::uint16_t v);
    void writeU32(std::uint32_t v);
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::uint64_t remaining() const { return size() > position() ? size() - position() : 0; }
};

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    std::size_t read(void* buf, std::size_t n) override;
    void write(const void* buf, std::size_t n) override;
    std::uint64_t position() const override { return pos_; }
    void seek(std::uint64_t pos) override { pos_ = pos; }
    std::uint64_t size() const override { return data_.size(); }
    void truncate(std::uint64_t size) override {
        if (size < data_.size()) data_.resize(size);
    }

    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t>& data() { return data_; }
    void clear() { data_.clear(); pos_ = 0; }

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

// Stores nothing: its size is the highest position reached by writing or seeking, so a
// writer can be run only to learn how many bytes its file would take.
class CountingStream : public Stream {
public:
    std::size_t read(void*, std::size_t) override { return 0; }
    void write(const void*, std::size_t n) override {
        pos_ += n;
        if (pos_ > size_) size_ = pos_;
    }
    std::uint64_t position() const override { return pos_; }
    void seek(std::uint64_t pos) override {
        pos_ = pos;
        if (pos_ > size_) size_ = pos_;
    }
    std::uint64_t size() const override { return size_; }
    void truncate(std::uint64_t size) override { size_ = std::min(size_, size); }

private:
    std::uint64_t pos_ = 0;
    std::uint64_t size_ = 0;
};

// How far a finished file is pushed before its writer returns.
enum class WriteDurability {
    Disk,   // waits until the disk holds it (fsync): the user's own files
    System, // handed to the system, so it survives a crash of the program but not a power
            // cut: the workspace's animation frames, which a new run clears anyway (captured
            // frames, offered back after an abnormal end, go to the disk)
};

class FileStream : public Stream {
public:
    enum Mode { OpenRead, Create };
    // Opens or creates the file; throws LoadError (read) or WriteError (create) naming it.
    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* buf, std::size_t n) override;
    void write(const void* buf, std::size_t n) override;
    std::uint64_t position() const override;
    void seek(std::uint64_t pos) override;
    std::uint64_t size() const override;
    void truncate(std::uint64_t size) override;
    // Flushes to the disk; throws WriteError when the data could not be stored.
    void flush() { flush(WriteDurability::Disk); }
    // Flushes as far as `durability` asks; throws WriteError when the data could not be stored.
    void flush(WriteDurability durability);

private:
    std::FILE* f_ = nullptr;
    bool readOnly_ = false; // opened with OpenRead: nothing buffered changes its size
    // stdio's own buffer is one 4 KiB page: frame files of a few hundred KiB written row by
    // row then cost a system call per page.
    std::unique_ptr<char[]> buffer_;
    std::filesystem::path path_;
};


// Whole file into memory; throws LoadError naming the file. Refuses files over 1 GiB.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

} // namespace kv
