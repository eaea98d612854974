// Choosing the class of a linked board.
#include "core/sync/ClassChoice.h"

#include <algorithm>
#include <cctype>
#include <numeric>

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

int compareRuns(const std::vector<std::string_view>& ra, const std::vector<std::string_view>& rb, const Collation& collate) {
    for (size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
        const bool da = isDigit(ra[i].front()), db = isDigit(rb[i].front());
        const int c = da && db ? compareNumbers(ra[i], rb[i]) : collate(ra[i], rb[i]);
        if (c != 0) return c;
    }
    if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
    return 0;
}

/// Each text is split into its runs once, not at every comparison; equal texts keep their order.
void sortNaturally(std::vector<std::string>& values, const Collation& collate) {
    std::vector<std::vector<std::string_view>> split;
    split.reserve(values.size());
    for (const auto& v : values) split.push_back(runs(v));
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Ties go by first position, so the order is stable without std::stable_sort, which some
    // standard libraries (the browser build's) run in about quadratic time.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = compareRuns(split[a], split[b], collate);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<std::string> sorted;
    sorted.reserve(values.size());
    for (size_t i : order) sorted.push_back(std::move(values[i]));
    values = std::move(sorted);
}

/// One key for a grade and a section, whatever bytes either holds.
std::string pairKey(std::string_view grade, std::string_view section) {
    std::string key = std::to_string(grade.size());
    key += ':';
    key += grade;
    key += section;
    return key;
}

}  // namespace

std::string normalizeGrade(std::string_view text) { return normalize(text, {"grade", "class", "standard", "std"}, "std"); }

std::string normalizeSection(std::string_view text) { return normalize(text, {"section", "division", "div"}, "div"); }

int naturalCompare(std::string_view a, std::string_view b, const Collation& collate) { return compareRuns(runs(a), runs(b), collate); }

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

const std::vector<std::string>& ChoiceList::values() const {
    static const std::vector<std::string> none;
    return values_ ? *values_ : none;
}

ClassChoices::ClassChoices(const std::vector<ServiceClass>& classes, const Collation& collate) {
    std::vector<std::string> grades;
    std::vector<std::vector<std::string>> sections;  // in the order of `grades`
    std::unordered_map<std::string, size_t> gradeAt;
    for (size_t i = 0; i < classes.size(); ++i) {
        const ServiceClass& c = classes[i];
        std::string grade = normalizeGrade(c.grade);
        if (grade.empty()) continue;
        const auto [at, newGrade] = gradeAt.try_emplace(grade, grades.size());
        if (newGrade) {
            grades.push_back(grade);
            sections.emplace_back();
        }
        std::string section = normalizeSection(c.section);
        if (section.empty()) continue;
        const auto [pick, newPair] = classAt_.try_emplace(pairKey(grade, section), i);
        if (newPair) sections[at->second].push_back(std::move(section));
        else if (c.studentCount > classes[pick->second].studentCount) pick->second = i;
    }
    for (size_t g = 0; g < grades.size(); ++g) {
        sortNaturally(sections[g], collate);
        sections_.emplace(grades[g], ChoiceList(std::move(sections[g])));
    }
    sortNaturally(grades, collate);
    grades_ = ChoiceList(std::move(grades));
}

const ChoiceList& ClassChoices::sections(const std::string& grade) const {
    static const ChoiceList none;
    const auto at = sections_.find(grade);
    return at == sections_.end() ? none : at->second;
}

std::optional<size_t> ClassChoices::picked(const std::string& grade, const std::string& section) const {
    const auto at = classAt_.find(pairKey(grade, section));
    if (at == classAt_.end()) return std::nullopt;
    return at->second;
}

}  // namespace quorvel
