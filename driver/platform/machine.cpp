#include "machine.h"

#include <cstring>

#include "microarchitecture.h"
#include "platform.h"

namespace {

std::string register_text(std::initializer_list<std::uint32_t> registers) {
    std::string text;
    for (std::uint32_t r : registers) {
        char bytes[4];
        std::memcpy(bytes, &r, sizeof bytes);
        text.append(bytes, sizeof bytes);
    }
    return text;
}

std::string trimmed(std::string text) {
    text.resize(std::strlen(text.c_str()));  // the brand string is NUL padded
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

constexpr const char* compiler_name =
#if defined(__clang__)
    "clang " __clang_version__;
#elif defined(__GNUC__)
    "GCC " __VERSION__;
#else
    "unknown";
#endif

}  // namespace

Machine describe_machine(const Processor& processor) {
    Machine m;
    const CpuidRegs leaf0 = processor.cpuid(0, 0);
    m.vendor = trimmed(register_text({leaf0.ebx, leaf0.edx, leaf0.ecx}));

    if (processor.cpuid(0x80000000, 0).eax >= 0x80000004) {
        std::string brand;
        for (std::uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
            const CpuidRegs r = processor.cpuid(leaf, 0);
            brand += register_text({r.eax, r.ebx, r.ecx, r.edx});
        }
        m.brand = trimmed(brand);
    }

    // Display family and model: the extended fields count only where the
    // base family says so (15, and for the model also 6).
    const std::uint32_t signature = processor.cpuid(1, 0).eax;
    const unsigned base_family = (signature >> 8) & 0xF;
    const unsigned base_model = (signature >> 4) & 0xF;
    m.family = base_family == 0xF ? base_family + ((signature >> 20) & 0xFF) : base_family;
    m.model = base_family == 0xF || base_family == 0x6
                  ? base_model + (((signature >> 16) & 0xF) << 4)
                  : base_model;
    m.stepping = signature & 0xF;
    m.hypervisor = (processor.cpuid(1, 0).ecx >> 31) != 0;
    m.microarchitecture = microarchitecture_of(processor);

    m.microcode = platform::microcode_revision();
    m.logical_processors = static_cast<unsigned>(platform::allowed_processors().size());
    m.os = platform::operating_system();
    m.compiler = compiler_name;
    const CpuFeatures features = detect_cpu_features(processor);
    for (Features f = 1; f != 0; f <<= 1) {
        if (f != feature::unknown && can_run(features, f)) m.runs |= f;
    }
    return m;
}

const char* tool_version() { return BSR_LATENCY_VERSION; }
