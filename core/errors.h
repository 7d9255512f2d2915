// Error kinds raised by the core: each carries the fixed message text shown to the user.
#pragma once
#include <stdexcept>
#include <string>

namespace kv {

// Base of every error the program raises on purpose; the command guard shows what().
class EKelvora : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture or other input file could not be read (damaged, truncated, unsupported).
class ELoadError : public EKelvora {
public:
    using EKelvora::EKelvora;
};

// A file could not be created or written (full disk, no permission).
class EWriteError : public EKelvora {
public:
    using EKelvora::EKelvora;
};

// An image size beyond what the program accepts, or whose arithmetic would overflow.
class ESizeError : public ELoadError {
public:
    using ELoadError::ELoadError;
};

// The GIF codec's errors, with the codec's fixed English texts.
class GIFException : public EKelvora {
public:
    using EKelvora::EKelvora;
};

} // namespace kv
