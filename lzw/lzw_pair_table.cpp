// LzwPairTable: lending the thread's table, clearing what was entered.
#include "lzw/lzw_pair_table.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace kv {

namespace {

struct FreeDelete {
    void operator()(std::uint16_t* p) const { std::free(p); }
};
using TableMemory = std::unique_ptr<std::uint16_t, FreeDelete>;

// calloc: fresh pages are zeroed by the kernel when first touched, and most never are.
TableMemory NewTable() {
    TableMemory t(static_cast<std::uint16_t*>(std::calloc(LzwPairTable::kPairs, sizeof(std::uint16_t))));
    if (!t) throw std::bad_alloc();
    return t;
}

struct ThreadTable {
    TableMemory memory;
    bool lent = false;
};

ThreadTable& ThisThreadsTable() {
    thread_local ThreadTable table;
    return table;
}

} // namespace

LzwPairTable::LzwPairTable() {
    ThreadTable& t = ThisThreadsTable();
    if (t.lent) {
        codes_ = NewTable().release();
        return;
    }
    if (!t.memory) t.memory = NewTable();
    t.lent = true;
    lent_ = &t.lent;
    codes_ = t.memory.get();
}

LzwPairTable::~LzwPairTable() {
    if (lent_) {
        clear();
        *lent_ = false;
    } else {
        std::free(codes_);
    }
}

void LzwPairTable::clear() {
    for (int i = 0; i < count_; ++i) codes_[pairs_[std::size_t(i)]] = 0;
    count_ = 0;
}

} // namespace kv
