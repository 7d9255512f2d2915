// Byte streams: the memory stream and the file stream behind readers and writers.
#include "core/stream.h"

#include "core/errors.h"
#include "core/limits.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
// Buffer size handed to setvbuf for every FileStream.
constexpr std::size_t kFileBufferBytes = 64 * 1024;
}

void Stream::readBuffer(void* buf, std::size_t n) {
    // A short read, even at the end of the stream, is an error here.
    if (read(buf, n) != n) throw LoadError("Stream read error");
}

std::uint8_t Stream::readByte() {
    std::uint8_t b;
    readBuffer(&b, 1);
    return b;
}

void Stream::writeU16(std::uint16_t v) {
    // Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12; readU16 and readU32 read
    // the same order back.
    std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    write(b, 2);
}

void Stream::writeU32(std::uint32_t v) {
    std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    write(b, 4);
}

std::uint16_t Stream::readU16() {
    std::uint8_t b[2];
    readBuffer(b, 2);
    return std::uint16_t(b[0] | (b[1] << 8));
}

std::uint32_t Stream::readU32() {
    std::uint8_t b[4];
    readBuffer(b, 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

std::size_t MemoryStream::read(void* buf, std::size_t n) {
    if (pos_ >= data_.size()) return 0;
    // Returns fewer bytes near the end, and 0 once the position is at or past it, which seek
    // allows.
    std::size_t k = std::min<std::uint64_t>(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
}

void MemoryStream::write(const void* buf, std::size_t n) {
    if (n == 0) return;
    // Writing past the end grows the vector, and any gap left by an earlier seek beyond the end is
    // filled with zeros.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, buf, n);
    pos_ += n;
}

FileStream::FileStream(const std::filesystem::path& path, Mode mode) : readOnly_(mode == OpenRead), path_(path) {
    // w+b creates or empties the file and also allows reading it back.
    f_ = std::fopen(path.c_str(), mode == OpenRead ? "rb" : "w+b");
    if (!f_) {
        std::string msg = "Cannot " + std::string(mode == OpenRead ? "open" : "create") + " file \"" +
                          path.string() + "\". " + std::strerror(errno);
        if (mode == OpenRead) throw LoadError(msg);
        throw WriteError(msg);
    }
    buffer_.reset(new char[kFileBufferBytes]); // not value-initialised: stdio fills it before use
    // setvbuf must come before any I/O on the stream; the buffer outlives the FILE because the
    // destructor closes it before the members are destroyed.
    std::setvbuf(f_, buffer_.get(), _IOFBF, kFileBufferBytes);
}

FileStream::~FileStream() {
    if (f_) std::fclose(f_);
}

std::size_t FileStream::read(void* buf, std::size_t n) { return std::fread(buf, 1, n, f_); }

void FileStream::write(const void* buf, std::size_t n) {
    if (n && std::fwrite(buf, 1, n, f_) != n)
        throw WriteError("Error writing \"" + path_.string() + "\". " + std::strerror(errno));
}

std::uint64_t FileStream::position() const { return static_cast<std::uint64_t>(::ftello(f_)); }

void FileStream::seek(std::uint64_t pos) { ::fseeko(f_, static_cast<off_t>(pos), SEEK_SET); }

std::uint64_t FileStream::size() const {
    // Readers ask often (every image, every bound check); seeking to the end and back would
    // throw the read buffer away each time.
    struct stat st {};
    // fstat is used only for read-only regular files, where nothing buffered is pending; otherwise
    // the size is found by seeking to the end and back.
    if (readOnly_ && ::fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode)) return std::uint64_t(st.st_size);
    off_t here = ::ftello(f_);
    ::fseeko(f_, 0, SEEK_END);
    off_t end = ::ftello(f_);
    ::fseeko(f_, here, SEEK_SET);
    return static_cast<std::uint64_t>(end);
}

void FileStream::truncate(std::uint64_t size) {
    // Buffered bytes are flushed first so they reach the file before it is cut.
    if (std::fflush(f_) != 0 || ::ftruncate(fileno(f_), static_cast<off_t>(size)) != 0)
        throw WriteError("Error writing \"" + path_.string() + "\". " + std::strerror(errno));
}

void FileStream::flush(WriteDurability durability) {
    // fsync runs only for Disk; System stops once stdio has handed the data to the system.
    if (std::fflush(f_) != 0 || (durability == WriteDurability::Disk && ::fsync(fileno(f_)) != 0))
        throw WriteError("Error writing \"" + path_.string() + "\". " + std::strerror(errno));
}

void Stream::truncate(std::uint64_t) { throw WriteError("This stream cannot be shortened"); }

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    FileStream s(path, FileStream::OpenRead);
    std::uint64_t size = s.size();
    // Refuses anything above kMaxPixelBytes before allocating; a file shorter than its reported
    // size makes readBuffer throw.
    if (size > kMaxPixelBytes) throw LoadError("File \"" + path.string() + "\" is too large");
    std::vector<std::uint8_t> data(size);
    if (size) s.readBuffer(data.data(), size);
    return data;
}

} // namespace kv
