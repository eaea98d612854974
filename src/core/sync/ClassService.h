// The class service client: JSON over HTTPS with the board key, the board's information, the link, and change-log uploads in batches.
#pragma once

#include "core/base/Async.h"
#include "core/base/Error.h"
#include "core/base/Expected.h"
#include "core/base/Json.h"
#include "core/model/Document.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvel {

/// The message of a rejected board key, shown as it stands.
inline constexpr const char* invalidKeyMessage = "That key isn't valid. Check it and try again.";
/// The most change-log events sent in one upload.
inline constexpr size_t inkBatchSize = 200;

/// A rejected key fails as `authentication`; no answer, a timeout, an answer too large or a 5xx,
/// 408 or 429 as `transient`; 404 as `notFound`; any other status, and a service address that is
/// not https (no request is made), as `invalidInput`.
using ServiceAnswer = Expected<Json, Error>;

/// What came back over the wire: a status and a body, or the transport's failure text.
struct HttpAnswer {
    int status = 0;
    std::string body;
};
using HttpResult = Expected<HttpAnswer, std::string>;

/// The network edge: one request, answered later on the UI thread.
class ServiceTransport {
public:
    virtual ~ServiceTransport() = default;
    /// GET without a body when `body` is nothing, else POST of `body` as application/json; the
    /// key travels in "X-Board-Key" and nothing else is added.
    virtual void send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
                      std::function<void(HttpResult)> done) = 0;
};

/// The answer as the client reads it: 401 is the key's rejection whatever the body says; a body
/// past `maxAnswerBytes` or `maxAnswerValues` fails as `transient`; a body that is not a JSON
/// object counts as an empty object; other statuses outside 200–299 fail with the body's `error`
/// or "Something went wrong (<status>)".
[[nodiscard]] ServiceAnswer readServiceAnswer(const HttpResult& raw);

///   ClassServiceClient client(transport, settings::classServiceBaseUrl, systemTimeMs);
///   client.getBoardInfo(key, [](ServiceAnswer info) { … });
///
/// Keeps no state between calls; any number of requests may run at once.
class ClassServiceClient {
public:
    using Done = std::function<void(ServiceAnswer)>;
    /// The time of the last event the service accepted, nothing when there was none.
    using UploadDone = std::function<void(Expected<std::optional<double>, Error>)>;

    ClassServiceClient(ServiceTransport& transport, std::string baseUrl, std::function<double()> clock);
    /// Upload batches are then written on `worker` (a 200-event batch is a few hundred kB of JSON)
    /// and sent from `ui`, the transport's thread; answers are read on `worker` and handed to the
    /// caller on `ui`. Without this both happen where asked.
    void workOn(Executor& worker, Executor& ui) {
        worker_ = &worker;
        ui_ = &ui;
    }

    void serviceRequest(const std::string& key, const std::string& path, std::optional<Json> body, Done done);
    void getBoardInfo(const std::string& key, Done done);
    void postBoardLink(const std::string& key, const Json& classId, Done done);
    /// Sends the note's log in batches of 200, one after another; the first failure ends it.
    void uploadNoteLog(const std::string& key, const PagePtr& note, UploadDone done);

private:
    void sendText(const std::string& key, const std::string& path, const std::optional<std::string>& body, Done done);
    void uploadFrom(const std::string& key, PagePtr note, size_t start, std::optional<double> last, UploadDone done);

    ServiceTransport& transport_;
    std::string baseUrl_;
    std::function<double()> clock_;
    Executor* worker_ = nullptr;
    Executor* ui_ = nullptr;
};

}  // namespace quorvel
