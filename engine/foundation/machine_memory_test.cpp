#include "foundation/machine_memory.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace ombrecalc {

namespace {

using test_support::ScratchDir;

// A job's control group and its parents, as a scheduler sets them: the
// least limit on the way up holds, "max" and the version-1 "no limit" count
// as none, and a group whose files are not there adds nothing.
TEST(MachineMemory, TheLeastLimitOfTheGroupsAboveTheProcess) {
    ScratchDir root;
    root.write("memory.max", "max\n");
    root.write("jobs/memory.max", "4000000000\n");
    root.write("jobs/job_7/memory.max", "max\n");
    root.write("jobs/job_7/step_0/memory.max", "6000000000\n");
    root.write("memory/memory.limit_in_bytes", "9223372036854771712\n");
    root.write("memory/batch/memory.limit_in_bytes", "3000000000\n");
    const std::string base = root.path().string();
    struct Case {
        const char* membership;
        double limit;
    } cases[] = {
        {"0::/jobs/job_7/step_0\n", 4000000000.0},
        {"0::/jobs/job_7\n", 4000000000.0},
        {"0::/\n", 0.0},
        {"0::/elsewhere/job\n", 0.0},
        {"4:memory:/batch\n0::/\n", 3000000000.0},
        {"4:cpu,memory:/batch/job\n", 3000000000.0},
        {"4:memory:/batch\n0::/jobs/job_7/step_0\n", 3000000000.0},
        {"3:cpuset:/batch\n", 0.0},
        {"", 0.0},
        {"no colons here\n", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(control_group_limit(c.membership, base), c.limit) << c.membership;
}

}  // namespace

}  // namespace ombrecalc
