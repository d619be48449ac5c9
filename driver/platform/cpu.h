// The processor's features and the levels (cpu/), by the names the tools
// write them with. The feature check keeps its names in bsr::cpu, so that
// the library it is part of puts none in its users' namespace; the tools
// take them into theirs here, once.
#ifndef BSR_LATENCY_DRIVER_CPU_H
#define BSR_LATENCY_DRIVER_CPU_H

#include "cpu/cpu_features.h"
#include "cpu/levels.h"
#include "cpu/names.h"

using bsr::cpu::can_run;
using bsr::cpu::CpuFeatures;
using bsr::cpu::CpuidRegs;
using bsr::cpu::detect_cpu_features;
using bsr::cpu::Features;
using bsr::cpu::features_of_target;
using bsr::cpu::features_text;
using bsr::cpu::Level;
using bsr::cpu::level_named;
using bsr::cpu::level_names_text;
using bsr::cpu::levels;
using bsr::cpu::missing_features;
using bsr::cpu::Processor;
using bsr::cpu::target_names;
using bsr::cpu::this_processor;
using bsr::cpu::with_implied;
using bsr::cpu::x86_64_level_features;
namespace feature = bsr::cpu::feature;
namespace feature_token = bsr::cpu::feature_token;
namespace x86_64_level = bsr::cpu::x86_64_level;

#endif
