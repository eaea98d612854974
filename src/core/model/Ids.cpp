// Identifiers, new notes and the default document.
#include "core/model/Document.h"

#include <chrono>
#include <cmath>
#include <random>

namespace quorvel {
namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

double systemRandom() {
    // One engine per thread, seeded at first use, so no lock is needed.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

}  // namespace

// Halves go up, also below zero: 1.25 gives 1.3 and -1.25 gives -1.2.
double roundTenth(double v) { return std::floor(v * 10 + 0.5) / 10; }

// Eight base-36 digits from `random`, then four from the clock. Each step moves one digit out of
// the fraction: 0.5 * 36 is 18, so 'i', leaving 0.
std::string newId(long long nowMs, double (*random)()) {
    std::string id;
    id.reserve(12);
    double fraction = random();
    for (int i = 0; i < 8; ++i) {
        fraction *= 36;
        int digit = static_cast<int>(fraction);
        // A random value of exactly 1.0 would give 36, one past the last digit.
        if (digit > 35) digit = 35;
        id += kDigits[digit];
        fraction -= digit;
    }
    std::string clock;
    unsigned long long t = nowMs < 0 ? 0ULL : static_cast<unsigned long long>(nowMs);
    do {
        clock.insert(clock.begin(), kDigits[t % 36]);
        t /= 36;
    } while (t > 0);
    // The low four digits change fastest; they repeat after 36^4 ms, about 28 minutes, so the
    // random part must tell ids apart.
    if (clock.size() > 4) clock.erase(0, clock.size() - 4);
    while (clock.size() < 4) clock.insert(clock.begin(), '0');
    return id + clock;
}

double systemTimeMs() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::string newId() { return newId(static_cast<long long>(systemTimeMs()), &systemRandom); }

PagePtr newPage(Background background) {
    auto page = std::make_shared<Page>();
    page->id = newId();
    page->background = background;
    return page;
}

DocumentPtr defaultDocument() {
    auto doc = std::make_shared<BoardDocument>();
    doc->pages.push_back(newPage(Background::plain));
    return doc;
}

}  // namespace quorvel
