// Error kinds raised by the core: each carries the fixed message text shown to the user.
#pragma once
#include <stdexcept>
#include <string>

namespace kv {

// Base of every error the program raises on purpose; the command guard shows what().
class KelvoraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture or other input file could not be read (damaged, truncated, unsupported).
class LoadError : public KelvoraError {
public:
    using KelvoraError::KelvoraError;
};

// A file could not be created or written (full disk, no permission).
class WriteError : public KelvoraError {
public:
    using KelvoraError::KelvoraError;
};

// An image size beyond what the program accepts, or whose arithmetic would overflow.
class SizeError : public LoadError {
public:
    using LoadError::LoadError;
};

// A call outside a function's contract (mismatched sizes, a step out of range): a fault of
// the calling code, not of the user's input.
class ArgumentError : public KelvoraError {
public:
    using KelvoraError::KelvoraError;
};

// The GIF codec's errors, with the codec's fixed English texts.
class GifError : public KelvoraError {
public:
    using KelvoraError::KelvoraError;
};

} // namespace kv
