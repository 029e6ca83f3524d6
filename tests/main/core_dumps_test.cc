// Both binaries start by turning core dumps off: no core file limit left and
// the process no longer dumpable (no core, no reading of its memory by other
// processes of the user). Checked in a child, whose state the test keeps out
// of its own process.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "main/app.h"

namespace vt {
namespace {

TEST(CoreDumps, TurnedOffAtTheStart) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    disable_core_dumps();
    rlimit core{};
    const bool no_core = ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
    const bool not_dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
    ::_exit(no_core ? (not_dumpable ? 0 : 2) : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1) << "a core file may still be written";
  EXPECT_NE(WEXITSTATUS(status), 2) << "the process is still dumpable";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vt
