// Choosing the class of a linked board: grades and sections as schools write them, in natural order, and the class they name.
#pragma once

#include "core/base/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

/// The distinct normalised grades, in natural order.
[[nodiscard]] std::vector<std::string> gradeChoices(const std::vector<ServiceClass>& classes, const Collation& collate);
/// The distinct normalised sections of the classes of `grade`, in natural order.
[[nodiscard]] std::vector<std::string> sectionChoices(const std::vector<ServiceClass>& classes, std::string_view grade,
                                                      const Collation& collate);
/// The class of that grade and section with the most students (the first listed among equals).
[[nodiscard]] std::optional<ServiceClass> pickClass(const std::vector<ServiceClass>& classes, std::string_view grade, std::string_view section);

/// The classes of a board-information answer; entries that are not objects are left out.
[[nodiscard]] std::vector<ServiceClass> readClasses(const Json& boardInfo);

}  // namespace quorvel
