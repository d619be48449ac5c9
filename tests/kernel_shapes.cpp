#include "kernel_shapes.h"

namespace {
const std::vector<std::string> load_a{"mov A, [chain_start]"};
const std::vector<std::string> load_x{"movdqa X, [chain_start]"};
}  // namespace

const std::vector<KernelShape>& kernel_shapes() {
    static const std::vector<KernelShape> shapes{
        {"gpr_nothing", load_a, {"add A, S"}, 2},
        {"sse_nothing", load_x, {"paddd X, T"}, 4},
    };
    return shapes;
}
