// Colour texts of the board as QColor.
#include "render/Colour.h"

#include "core/base/NumberText.h"
#include "core/geom/ItemGeometry.h"

#include <charconv>
#include <string>

namespace quorvel {
namespace {

// Reads six-digit hex and rgb()/rgba() texts in place and leaves other forms to Qt. An item's
// colour is first resolved against the theme, then parsed the same way. A malformed text in either
// form read here gives an invalid colour without Qt being asked.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QColor parseColour(std::string_view text) {
    if (text.size() == 7 && text[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = hexDigit(text[static_cast<size_t>(i) + 1])) < 0) return {};
        return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
    }
    if (text.starts_with("rgb")) {
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
        double parts[4] = {0, 0, 0, 1};
        int count = 0;
        std::string_view rest = text.substr(open + 1, close - open - 1);
        while (!rest.empty() && count < 4) {
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
            if (rest.empty()) break;
            auto [end, ec] = readDouble(rest.data(), rest.data() + rest.size(), parts[count]);
            if (ec != std::errc()) return {};
            ++count;
            rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        }
        if (count < 3) return {};
        QColor c;
        c.setRgbF(static_cast<float>(parts[0] / 255), static_cast<float>(parts[1] / 255), static_cast<float>(parts[2] / 255),
                  static_cast<float>(parts[3]));
        return c;
    }
    return QColor::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QColor itemColour(const Item& item, Theme theme) {
    return parseColour(resolveColor(item.color ? std::string_view(*item.color) : std::string_view("ink"), boardTheme(theme)));
}

}  // namespace quorvel
