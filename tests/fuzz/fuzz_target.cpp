// A libFuzzer target: KV_FUZZ_TARGET names the reader it drives (see fuzz_entries.h).
#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kv::fuzz::RunOne(KV_FUZZ_TARGET, data, size);
    return 0;
}
