// The board setup's decisions without widgets: its stage, what each control shows and allows, and the two requests.
#pragma once

#include "core/model/Document.h"
#include "core/sync/ClassChoice.h"
#include "core/sync/ClassService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// The screen's texts, as they stand.
namespace setupText {
inline constexpr const char* title = "Set up this board";
inline constexpr const char* keyPrompt = "Paste the board key from the Velko dashboard.";
inline constexpr const char* keyPlaceholder = "XXXX-XXXX-XXXX-XXXX";
inline constexpr const char* keyName = "Board key";
inline constexpr const char* standard = "Standard";
inline constexpr const char* division = "Division";
inline constexpr const char* choose = "Choose";
inline constexpr const char* next = "Next";
inline constexpr const char* checking = "Checking…";
inline constexpr const char* finish = "Finish";
inline constexpr const char* saving = "Saving…";
inline constexpr const char* skip = "Skip for now";
inline constexpr const char* unreachable = "Couldn't reach Velko. Check this board's internet and try again.";
}  // namespace setupText

enum class SetupStage { Key, Class, NoClasses };

/// Everything the screen shows, derived afresh from the flow on every change.
struct SetupView {
    SetupStage stage = SetupStage::Key;
    std::string text;  ///< the muted line under the title
    /// "Next" / "Checking…" / "Finish" / "Saving…"; empty where there is no main button.
    std::string mainButton;
    bool mainEnabled = false;
    ChoiceList grades;  ///< the choices after "Choose"
    ChoiceList sections;
    std::string grade;  ///< chosen; empty for "Choose"
    std::string section;
    bool sectionEnabled = false;
    std::string error;  ///< under the form; empty for none
    bool busy = false;
};

/// The key without the white space around it (JavaScript's `trim` set, so a pasted no-break
/// space or line end goes too).
[[nodiscard]] std::string trimKey(std::string_view text);
/// "Standard <grade> <section>".
[[nodiscard]] std::string classLabel(std::string_view grade, std::string_view section);

///   SetupFlow flow(client, collation);
///   flow.setOnDone([&](BoardLink link) { documents.linkBoard(std::move(link)); });
///   flow.setKeyText("  ABCD-1234  ");
///   flow.next();        // asks the service; the view says "Checking…" until it answers
///
/// Answers that arrive after restart() or after the flow is gone are dropped.
class SetupFlow {
public:
    SetupFlow(ClassServiceClient& client, Collation collate);
    ~SetupFlow();
    SetupFlow(const SetupFlow&) = delete;
    SetupFlow& operator=(const SetupFlow&) = delete;

    /// A school's answer is then read and its choices sorted on `worker` (jobs one at a time; the
    /// collation is called there, never on two threads at once) and taken up on `ui`, the flow's
    /// thread; the key stage says "Checking…" meanwhile. Without this they are worked out where the
    /// answer arrives. Both must outlive the flow.
    void workOn(Executor& worker, Executor& ui) {
        worker_ = &worker;
        ui_ = &ui;
    }
    /// Called after every change of what the view shows.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    /// Receives the finished link; the flow is done with it (nothing changes after).
    void setOnDone(std::function<void(BoardLink)> onDone) { onDone_ = std::move(onDone); }

    /// The key stage again, empty, as each time the screen is shown.
    void restart();
    void setKeyText(std::string text);
    /// A grade of the choices, or empty for "Choose"; the section goes back to "Choose".
    void chooseGrade(const std::string& grade);
    /// A section of the choices for the chosen grade, or empty for "Choose".
    void chooseSection(const std::string& section);
    /// Key stage: asks the service about the trimmed key. Does nothing while disabled.
    void next();
    /// Class stage: links the board to the chosen class. Does nothing while disabled.
    void finish();

    [[nodiscard]] SetupView view() const;
    [[nodiscard]] const std::string& keyText() const { return keyText_; }

private:
    struct BoardInfo {
        std::string schoolName;
        std::vector<ServiceClass> classes;
        ClassChoices choices;
    };
    /// What a board-information answer comes to: a link at once, the school to choose from, or
    /// nothing readable.
    struct Arrival {
        std::optional<BoardLink> link;
        std::optional<BoardInfo> info;
    };
    [[nodiscard]] static Arrival arrival(const Json& answer, const std::string& key, const Collation& collate);
    [[nodiscard]] SetupStage stage() const;
    void failed(const Error& failure);
    void changed();
    /// True when `generation` is still the current showing of the screen.
    [[nodiscard]] bool current(unsigned generation) const { return generation == generation_; }
    void boardInfo(ServiceAnswer answer);
    void arrived(Arrival arrival);
    void linked(const ServiceAnswer& answer, const ServiceClass& picked);

    ClassServiceClient& client_;
    Collation collate_;
    Executor* worker_ = nullptr;
    Executor* ui_ = nullptr;
    std::function<void()> onChange_;
    std::function<void(BoardLink)> onDone_;

    std::string keyText_;
    std::string key_;  ///< the trimmed key the board information was asked with
    std::optional<BoardInfo> info_;
    std::string grade_;
    std::string section_;
    std::string error_;
    bool busy_ = false;
    unsigned generation_ = 0;
    /// Answers that come after the flow is gone find it expired.
    std::shared_ptr<SetupFlow*> self_;
};

}  // namespace quorvel
