// quorvel-tool probe: runs one geometry function on a JSON object from standard input.
#include "tool/Commands.h"

#include <cstdio>

namespace quorvel::tool {

int runProbe(int, char**) {
    std::fputs("quorvel-tool: probe is not available yet\n", stderr);
    return 2;
}

}  // namespace quorvel::tool
