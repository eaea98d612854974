// Choosing the class of a linked board: grades and sections as schools write them, in natural order, and the class they name.
#pragma once

#include "core/base/Json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

/// One class of the service's board information.
struct ServiceClass {
    Json id;  ///< passed back to the service exactly as received
    std::string grade;
    std::string section;
    double studentCount = 0;
};

/// "Grade 5", "class2", "Std. 7" → "5", "2", "7": one leading word removed (it need not end at a
/// word boundary), then trimmed and upper-cased.
[[nodiscard]] std::string normalizeGrade(std::string_view text);
/// "Division A", "Div. C", "div D", "Section b" → "A", "C", "D", "B".
[[nodiscard]] std::string normalizeSection(std::string_view text);

/// Orders text by the user's collation; compares `a` and `b` and answers <0, 0 or >0.
using Collation = std::function<int(std::string_view a, std::string_view b)>;
/// Runs of digits compare by their value (2 before 10), everything else by `collate`.
[[nodiscard]] int naturalCompare(std::string_view a, std::string_view b, const Collation& collate);

/// The classes of a board-information answer; entries that are not objects are left out.
[[nodiscard]] std::vector<ServiceClass> readClasses(const Json& boardInfo);

/// Choices shared by whoever shows them: copying one copies a pointer, never a school's texts.
class ChoiceList {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    ChoiceList() = default;
    explicit ChoiceList(std::vector<std::string> values) : values_(std::make_shared<const std::vector<std::string>>(std::move(values))) {}

    [[nodiscard]] const std::vector<std::string>& values() const;
    [[nodiscard]] size_t size() const { return values().size(); }
    [[nodiscard]] bool empty() const { return values().empty(); }
    [[nodiscard]] const_iterator begin() const { return values().begin(); }
    [[nodiscard]] const_iterator end() const { return values().end(); }
    [[nodiscard]] const std::string& operator[](size_t i) const { return values()[i]; }
    /// The same list, not merely equal texts: nothing to show afresh.
    [[nodiscard]] bool sameAs(const ChoiceList& other) const { return values_ == other.values_; }

    friend bool operator==(const ChoiceList& a, const std::vector<std::string>& b) { return a.values() == b; }
    friend bool operator==(const ChoiceList& a, const ChoiceList& b) { return a.values() == b.values(); }

private:
    std::shared_ptr<const std::vector<std::string>> values_;
};

/// The class choice of one school, worked out once in a pass over its classes: the grades offered,
/// the sections of each, and the class each pair names. Grades and sections that read as nothing
/// are left out, since they would read as "Choose".
class ClassChoices {
public:
    ClassChoices() = default;
    ClassChoices(const std::vector<ServiceClass>& classes, const Collation& collate);

    /// The distinct normalised grades, in natural order.
    [[nodiscard]] const ChoiceList& grades() const { return grades_; }
    /// The distinct normalised sections of `grade`, in natural order; none for a grade not offered.
    [[nodiscard]] const ChoiceList& sections(const std::string& grade) const;
    [[nodiscard]] bool offers(const std::string& grade) const { return sections_.contains(grade); }
    /// The index among the classes of the one with the most students of that grade and section
    /// (the first listed among equals); nothing when the pair is not offered.
    [[nodiscard]] std::optional<size_t> picked(const std::string& grade, const std::string& section) const;

private:
    ChoiceList grades_;
    std::unordered_map<std::string, ChoiceList> sections_;  ///< by grade
    std::unordered_map<std::string, size_t> classAt_;      ///< by grade and section
};

}  // namespace quorvel
