// Helpers shared by the tests.
#include "TestSupport.h"

#include <fstream>
#include <sstream>

namespace quorvel::test {

// Reads and writes whole files byte for byte, in binary mode so line endings survive; a file that
// cannot be opened reads as empty text.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace quorvel::test
