// Ownership of an object a C library made: a unique_ptr that frees it with the library's
// own function, e.g. `CObject<opj_codec_t, opj_destroy_codec> codec(opj_create_compress(...))`.
#pragma once
#include <memory>

namespace kv {

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* object) const {
        Free(object);
    }
};

template <class T, auto Free>
using CObject = std::unique_ptr<T, FreeWith<Free>>;

} // namespace kv
