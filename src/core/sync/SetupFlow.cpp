// The board setup's decisions.
#include "core/sync/SetupFlow.h"

#include <algorithm>

namespace quorvel {
namespace {

// Takes a board from a pasted key to a link with one class. next() trims the key and asks the
// service about it; boardInfo() then either finishes at once, when the service already names a
// listed class, or fills info_, which moves the stage on from the key. finish() posts the class
// picked by grade and section, and linked() hands the link to onDone_. The stage is not stored but
// read from info_, and view() builds the screen from the same fields. Both requests carry
// generation_ and a weak pointer, so an answer that outlives restart() or the flow is dropped.
bool isTrimmedSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

/// The code point of well-formed UTF-8 at `s[i]`, and its length; {0xFFFD-ish, 1} for a stray byte.
std::pair<char32_t, size_t> decodeAt(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The high bits of the first byte give the length: 0xC2 >> 5 is 6, so two bytes. A
    // continuation byte (0x80 to 0xBF) or anything from 0xF8 up gives 0 and is taken as a stray
    // byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C2 A0 this leaves 2, and the loop makes (2 << 6) | 0x20 = 0xA0, the no-break
    // space.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    return {cp, len};
}

/// Where the code point that ends at `end` begins.
size_t startBefore(std::string_view s, size_t end) {
    // Needs end > 0, or the subtraction wraps; trimKey calls it only while end > begin.
    size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    // The start counts only if its code point reaches exactly to `end`. In "A" followed by a lone
    // 0x80 the walk stops at A, whose length 1 is not 2, so the last byte stands alone and decodes
    // as no space.
    return decodeAt(s, i).second == end - i ? i : end - 1;
}

/// A key with a control character could split the request's header: no request carries it.
bool sendable(std::string_view key) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
    // as control characters.
    return std::none_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// The board information as the screen needs it; nothing when the answer cannot be read as one.
bool readInfo(const Json& answer, std::string& school, std::vector<ServiceClass>& classes) {
    const Json* name = answer.find("schoolName");
    const Json* list = answer.find("classes");
    // Both fields are checked before either output is written. An empty class list passes here;
    // stage() turns it into NoClasses.
    if (!name || !name->isString() || !list || !list->isArray()) return false;
    school = name->asString();
    classes = readClasses(answer);
    return true;
}

}  // namespace

std::string trimKey(std::string_view text) {
    size_t begin = 0, end = text.size();
    // Both loops move by whole code points, so a multi-byte space is never cut in half. Text that
    // is all white space ends with begin == end, skips the second loop and gives an empty key.
    while (begin < end) {
        const auto [cp, len] = decodeAt(text, begin);
        if (!isTrimmedSpace(cp)) break;
        begin += len;
    }
    while (end > begin) {
        const size_t start = startBefore(text, end);
        if (!isTrimmedSpace(decodeAt(text, start).first)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string classLabel(std::string_view grade, std::string_view section) {
    std::string label = "Standard ";
    label += grade;
    if (!section.empty()) {
        label += ' ';
        label += section;
    }
    return label;
}

// self_ holds this object's address for the requests to reach it weakly, which works because the
// class cannot be copied or moved.
SetupFlow::SetupFlow(ClassServiceClient& client, Collation collate)
    : client_(client), collate_(std::move(collate)), self_(std::make_shared<SetupFlow*>(this)) {}

// An answer being delivered holds a lock on the pointer, which can then outlive the flow; null
// tells it the flow is gone.
SetupFlow::~SetupFlow() { *self_ = nullptr; }

void SetupFlow::restart() {
    ++generation_;
    std::optional<BoardInfo> shown = std::move(info_);
    info_.reset();
    keyText_.clear();
    key_.clear();
    grade_.clear();
    section_.clear();
    error_.clear();
    busy_ = false;
    changed();
    // What the screen showed is let go only now that nothing shows it, and a large school on the worker.
    if (shown && worker_) worker_->post([shown = std::move(shown)]() mutable { shown.reset(); });
}

void SetupFlow::setKeyText(std::string text) {
    if (text == keyText_) return;
    keyText_ = std::move(text);
    changed();
}

void SetupFlow::chooseGrade(const std::string& grade) {
    if (stage() != SetupStage::Class || busy_ || grade == grade_) return;
    if (!grade.empty() && !info_->choices.offers(grade)) return;
    grade_ = grade;
    section_.clear();
    changed();
}

void SetupFlow::chooseSection(const std::string& section) {
    if (stage() != SetupStage::Class || busy_ || grade_.empty() || section == section_) return;
    if (!section.empty() && !info_->choices.picked(grade_, section)) return;
    section_ = section;
    changed();
}

SetupStage SetupFlow::stage() const {
    if (!info_) return SetupStage::Key;
    return info_->classes.empty() ? SetupStage::NoClasses : SetupStage::Class;
}

SetupView SetupFlow::view() const {
    SetupView v;
    v.stage = stage();
    v.busy = busy_;
    v.error = error_;
    v.grade = grade_;
    v.section = section_;
    switch (v.stage) {
        case SetupStage::Key:
            v.text = setupText::keyPrompt;
            v.mainButton = busy_ ? setupText::checking : setupText::next;
            v.mainEnabled = !busy_ && !trimKey(keyText_).empty();
            break;
        case SetupStage::Class: {
            v.text = info_->schoolName + ". Which class is in this room?";
            v.mainButton = busy_ ? setupText::saving : setupText::finish;
            v.mainEnabled = !busy_ && !section_.empty();
            v.grades = info_->choices.grades();
            if (!grade_.empty()) v.sections = info_->choices.sections(grade_);
            v.sectionEnabled = !grade_.empty() && !busy_;
            break;
        }
        case SetupStage::NoClasses:
            v.text = info_->schoolName + " has no classes yet. Add one first, then come back.";
            break;
    }
    return v;
}

void SetupFlow::next() {
    if (stage() != SetupStage::Key || busy_) return;
    const std::string key = trimKey(keyText_);
    if (key.empty()) return;
    error_.clear();
    if (!sendable(key)) {
        error_ = invalidKeyMessage;
        changed();
        return;
    }
    busy_ = true;
    key_ = key;
    changed();
    std::weak_ptr<SetupFlow*> self = self_;
    client_.getBoardInfo(key, [self, generation = generation_](ServiceAnswer answer) {
        auto alive = self.lock();
        if (!alive || !*alive || !(*alive)->current(generation)) return;
        (*alive)->boardInfo(std::move(answer));
    });
}

SetupFlow::Arrival SetupFlow::arrival(const Json& answer, const std::string& key, const Collation& collate) {
    Arrival out;
    BoardInfo info;
    if (!readInfo(answer, info.schoolName, info.classes)) return out;
    // The service already links this board to one of its classes: nothing to ask.
    if (const Json* linked = answer.find("classId"); linked && !linked->isNull()) {
        const auto known = std::find_if(info.classes.begin(), info.classes.end(), [&](const ServiceClass& c) { return c.id == *linked; });
        if (known != info.classes.end()) {
            BoardLink link;
            link.key = key;
            link.classId = known->id;
            link.label = classLabel(normalizeGrade(known->grade), normalizeSection(known->section));
            link.schoolName = info.schoolName;
            out.link = std::move(link);
            return out;
        }
    }
    info.choices = ClassChoices(info.classes, collate);
    out.info = std::move(info);
    return out;
}

void SetupFlow::boardInfo(ServiceAnswer answer) {
    if (!answer) {
        busy_ = false;
        failed(answer.error());
        return;
    }
    if (!worker_ || !ui_) {
        arrived(arrival(*answer, key_, collate_));
        return;
    }
    // The answer and the classes read from it are freed on the worker too.
    std::weak_ptr<SetupFlow*> self = self_;
    worker_->post([self, generation = generation_, ui = ui_, answer = std::move(*answer), key = key_, collate = collate_]() mutable {
        auto done = std::make_shared<Arrival>(arrival(answer, key, collate));
        answer = Json();
        ui->post([self, generation, done] {
            auto alive = self.lock();
            if (!alive || !*alive || !(*alive)->current(generation)) return;
            (*alive)->arrived(std::move(*done));
        });
    });
}

void SetupFlow::arrived(Arrival arrival) {
    busy_ = false;
    if (arrival.link) {
        changed();
        if (onDone_) onDone_(std::move(*arrival.link));
        return;
    }
    if (!arrival.info) {
        error_ = setupText::unreachable;
        changed();
        return;
    }
    info_ = std::move(*arrival.info);
    changed();
}

void SetupFlow::finish() {
    if (stage() != SetupStage::Class || busy_ || section_.empty()) return;
    const std::optional<size_t> at = info_->choices.picked(grade_, section_);
    if (!at) return;
    const ServiceClass* picked = &info_->classes[*at];
    busy_ = true;
    error_.clear();
    changed();
    std::weak_ptr<SetupFlow*> self = self_;
    client_.postBoardLink(key_, picked->id, [self, generation = generation_, picked = *picked](ServiceAnswer answer) {
        auto alive = self.lock();
        if (!alive || !*alive || !(*alive)->current(generation)) return;
        (*alive)->linked(answer, picked);
    });
}

void SetupFlow::linked(const ServiceAnswer& answer, const ServiceClass& picked) {
    busy_ = false;
    if (!answer) {
        // info_, grade_ and section_ are kept, so Finish can be pressed again without choosing
        // anew.
        failed(answer.error());
        return;
    }
    BoardLink link;
    link.key = key_;
    link.classId = picked.id;
    link.label = classLabel(grade_, section_);
    link.schoolName = info_->schoolName;
    changed();
    if (onDone_) onDone_(std::move(link));
}

void SetupFlow::failed(const Error& failure) {
    error_ = failure.kind == ErrorKind::authentication ? invalidKeyMessage : setupText::unreachable;
    changed();
}

void SetupFlow::changed() {
    if (onChange_) onChange_();
}

}  // namespace quorvel
