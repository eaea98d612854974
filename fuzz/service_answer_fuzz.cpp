// Fuzz target: the class service's answers as the board reads them — the body kept only within its limit,
// the value count that guards the reading never below what is read, and the setup's reading of the board
// information and its classes.
//
// Input: one byte picking the status, one the body limit as a share of the input, then the body.
#include "FuzzCheck.h"
#include "core/base/Json.h"
#include "core/sync/ClassService.h"
#include "core/sync/ServiceLimits.h"
#include "core/sync/SetupFlow.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace quorvel;

size_t valuesIn(const Json& value) {
    size_t count = 1;
    if (value.isArray())
        for (const Json& child : value.asArray()) count += valuesIn(child);
    if (value.isObject())
        for (const auto& [key, child] : value.asObject()) count += valuesIn(child);
    return count;
}

/// Answers at once with the body it was given.
struct Canned final : ServiceTransport {
    HttpAnswer answer;
    void send(const std::string&, const std::string&, const std::optional<std::string>&, std::function<void(HttpResult)> done) override {
        done(answer);
    }
};

int byteOrder(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static constexpr int statuses[] = {200, 201, 204, 299, 301, 400, 401, 404, 408, 429, 500, 503};
    const int status = statuses[data[0] % std::size(statuses)];
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

    // The body arrives in pieces; it is kept whole within the limit and refused past it.
    const size_t limit = body.size() * data[1] / 200;
    AnswerBody kept(limit);
    bool accepted = kept.declared(data[1] & 1 ? std::optional<std::uint64_t>(body.size()) : std::nullopt);
    for (size_t at = 0, piece = 1; accepted && at < body.size(); at += piece, piece = piece * 3 + 1)
        accepted = kept.append(body.substr(at, piece));
    if (accepted != (body.size() <= limit)) fuzz::fail("the body limit decided otherwise than the sizes", body);
    if (accepted && kept.take() != body) fuzz::fail("a body within the limit came out changed", body);

    if (auto parsed = parseJson(body); parsed && valuesIn(*parsed) > jsonValueCount(body, std::numeric_limits<size_t>::max()))
        fuzz::fail("the value count is below the values read", body);

    const ServiceAnswer answer = readServiceAnswer(HttpAnswer{status, std::string(body)});
    if (status == 401 && (answer || answer.error().kind != ErrorKind::authentication)) fuzz::fail("a 401 is not the key's rejection", body);
    if (answer && !answer->isObject()) fuzz::fail("an answer is not an object", body);

    // The setup reads the board information, offers its choices, and links the largest class.
    Canned transport;
    transport.answer = HttpAnswer{status, std::string(body)};
    ClassServiceClient client(transport, "https://svc.test", [] { return 0.0; });
    SetupFlow flow(client, byteOrder);
    flow.setKeyText("K");
    flow.next();
    SetupView view = flow.view();
    if (view.busy) fuzz::fail("the setup still waits after its answer", body);
    if (view.stage == SetupStage::Class && !view.grades.empty()) {
        flow.chooseGrade(view.grades[0]);
        view = flow.view();
        if (!view.sections.empty()) {
            flow.chooseSection(view.sections[0]);
            flow.finish();
        }
    }
    return 0;
}
