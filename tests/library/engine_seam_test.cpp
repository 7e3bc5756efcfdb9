// SPDX-License-Identifier: GPL-3.0-or-later
// The results file's flush at the end of a run, failed on purpose: its fdatasync is routed
// through this test (the linker's --wrap).

#include "library/engine/engine_results.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

extern "C" int __real_fdatasync(int fd);

namespace {
int failwith = 0;  // the errno a flush fails with; 0: flushes as the system does
}  // namespace

extern "C" int __wrap_fdatasync(int fd) {
    if (failwith != 0) {
        errno = failwith;
        return -1;
    }
    return __real_fdatasync(fd);
}

namespace {

// A results file whose rows could not be flushed to the disk says so and names the file: the
// run that wrote them must not report success.
TEST(ResultsFileSeam, FailedFlushIsSaid) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "results.txt";
    for (const int error : {0, EIO, ENOSPC}) {
        library::engine::ResultsFile results;
        ASSERT_FALSE(results.open(file));
        ASSERT_FALSE(results.append({{0x70}, 40, 0x71, {}, "time 1000"}));
        failwith = error;
        const auto failure = results.finish();
        failwith = 0;
        if (error == 0) {
            EXPECT_FALSE(failure) << *failure;
            continue;
        }
        ASSERT_TRUE(failure) << error;
        EXPECT_NE(failure->find(file.string()), std::string::npos) << *failure;
        EXPECT_NE(failure->find(std::strerror(error)), std::string::npos) << *failure;
    }
}

}  // namespace
