// XCB hands out replies, events and errors as malloc'ed blocks: owned here until freed.
#pragma once
#include <cstdlib>
#include <memory>

namespace kv {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace kv
