#pragma once

namespace IsolatedRun {
// Test programs delete and fill the documents, settings and library folders they use. Run
// directly from a shell, they would do that to the developer's own: then this replaces
// the process with the same program under support/isolated_run.sh, which gives it fresh
// private folders. Under that script (and so under CTest) it returns at once. Call it
// first in main, before anything reads the environment.
void ensure(int argc, char **argv);
} // namespace IsolatedRun
