// The libFuzzer entry point of one target, named by ZELBO_FUZZ_FUNCTION.

#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zelbo::fuzz::ZELBO_FUZZ_FUNCTION(data, size);
    return 0;
}
