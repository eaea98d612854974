// Choosing the class of a linked board.
#include "core/sync/ClassChoice.h"

#include <algorithm>
#include <cctype>

namespace quorvel {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

/// Removes the longest of `words` that the text begins with (after white space), with a full stop
/// right after the abbreviation `dotted`, and the white space after it; then trims and upper-cases.
std::string normalize(std::string_view text, std::initializer_list<std::string_view> words, std::string_view dotted) {
    std::string_view rest = text;
    while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    std::string_view longest;
    for (std::string_view word : words)
        if (startsWithNoCase(rest, word) && word.size() > longest.size()) longest = word;
    if (!longest.empty()) {
        rest.remove_prefix(longest.size());
        if (longest == dotted && !rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    }
    std::string out(trimmed(rest));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

/// Splits text into runs that are all digits or contain none.
std::vector<std::string_view> runs(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        const bool digits = isDigit(s[i]);
        size_t j = i;
        while (j < s.size() && isDigit(s[j]) == digits) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

int compareNumbers(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void sortNaturally(std::vector<std::string>& values, const Collation& collate) {
    std::stable_sort(values.begin(), values.end(), [&](const std::string& a, const std::string& b) { return naturalCompare(a, b, collate) < 0; });
}

}  // namespace

std::string normalizeGrade(std::string_view text) { return normalize(text, {"grade", "class", "standard", "std"}, "std"); }

std::string normalizeSection(std::string_view text) { return normalize(text, {"section", "division", "div"}, "div"); }

int naturalCompare(std::string_view a, std::string_view b, const Collation& collate) {
    const auto ra = runs(a), rb = runs(b);
    for (size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
        const bool da = isDigit(ra[i].front()), db = isDigit(rb[i].front());
        const int c = da && db ? compareNumbers(ra[i], rb[i]) : collate(ra[i], rb[i]);
        if (c != 0) return c;
    }
    if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
    return 0;
}

std::vector<std::string> gradeChoices(const std::vector<ServiceClass>& classes, const Collation& collate) {
    std::vector<std::string> out;
    for (const auto& c : classes) {
        std::string g = normalizeGrade(c.grade);
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    }
    sortNaturally(out, collate);
    return out;
}

std::vector<std::string> sectionChoices(const std::vector<ServiceClass>& classes, std::string_view grade, const Collation& collate) {
    std::vector<std::string> out;
    for (const auto& c : classes) {
        if (normalizeGrade(c.grade) != grade) continue;
        std::string s = normalizeSection(c.section);
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    }
    sortNaturally(out, collate);
    return out;
}

std::optional<ServiceClass> pickClass(const std::vector<ServiceClass>& classes, std::string_view grade, std::string_view section) {
    std::optional<ServiceClass> best;
    for (const auto& c : classes)
        if (normalizeGrade(c.grade) == grade && normalizeSection(c.section) == section && (!best || c.studentCount > best->studentCount)) best = c;
    return best;
}

std::vector<ServiceClass> readClasses(const Json& info) {
    std::vector<ServiceClass> out;
    const Json* list = info.find("classes");
    if (!list || !list->isArray()) return out;
    for (const Json& entry : list->asArray()) {
        if (!entry.isObject()) continue;
        ServiceClass c;
        if (const Json* id = entry.find("id")) c.id = *id;
        if (const Json* g = entry.find("grade"); g && g->isString()) c.grade = g->asString();
        if (const Json* s = entry.find("section"); s && s->isString()) c.section = s->asString();
        if (const Json* n = entry.find("studentCount"); n && n->isNumber()) c.studentCount = n->asNumber();
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace quorvel
