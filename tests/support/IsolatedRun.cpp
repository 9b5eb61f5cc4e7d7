#include "IsolatedRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace IsolatedRun {
void ensure(int argc, char **argv)
{
    if (std::getenv("ORBANIS_TEST_ROOT"))
        return;
    static const char script[] = ORBANIS_SOURCE_DIR "/tests/support/isolated_run.sh";
    // The program by its real path: argv[0] may be a bare name found on PATH.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "Cannot find this program's own path to run it isolated: %s\n", std::strerror(errno));
        std::exit(2);
    }
    self[length] = '\0';
    std::vector<char *> args{const_cast<char *>(script), self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(script, args.data());
    // Never run in the developer's own folders when the isolation cannot be had.
    std::fprintf(stderr, "Cannot run %s: %s\n", script, std::strerror(errno));
    std::exit(2);
}
} // namespace IsolatedRun
