// Every run of qv_bench names the processor level whose kernel forms it ran
// (kernels/CpuFeatures.h: the processor's, or a lower one by QV_CPU_LEVEL) in
// its context, so a table of runs at several levels says which level each
// figure is of ("cpu_level" in the JSON output, read by bench/run_table.py).
#include "kernels/CpuFeatures.h"

#include <benchmark/benchmark.h>

namespace {

const bool kNamed = [] {
    benchmark::AddCustomContext("cpu_level", kernels::CpuLevelName(kernels::ActiveCpuLevel()));
    return true;
}();

}  // namespace
