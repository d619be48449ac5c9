// A routine's code digest is of what the code does, not of where the
// linker put it: the check cache that bsr_exactness and bsr_atlas share
// finds one program's results from the other's, and a routine that loads
// another constant or branches elsewhere is never taken for it.
#include <gtest/gtest.h>

#include "driver/registry/code_digest.h"

extern "C" void digest_routine_here();
extern "C" void digest_routine_there();
extern "C" void digest_routine_other_constant();
extern "C" void digest_routine_other_branch();

namespace {

std::string digest(void (*routine)()) {
    return routine_digest(reinterpret_cast<const void*>(routine)).value_or("none");
}

TEST(CodeDigest, IsOfWhatTheCodeDoesNotWhereItIs) {
    const std::string here = digest(digest_routine_here);
    if (here == "none") GTEST_SKIP() << "this build takes no code digests (no Zydis)";
    EXPECT_EQ(digest(digest_routine_there), here);
    EXPECT_NE(digest(digest_routine_other_constant), here);
    EXPECT_NE(digest(digest_routine_other_branch), here);
}

}  // namespace
