// The class service client.
#include "core/sync/ClassService.h"

#include "core/sync/ServiceLimits.h"

namespace quorvel {

namespace {

ErrorKind statusKind(int status) {
    if (status >= 500 || status == 408 || status == 429) return ErrorKind::transient;
    if (status == 404) return ErrorKind::notFound;
    return ErrorKind::invalidInput;
}

}  // namespace

ServiceAnswer readServiceAnswer(const HttpResult& raw) {
    if (!raw) return unexpected(Error{ErrorKind::transient, raw.error()});
    if (raw->status == 401) return unexpected(Error{ErrorKind::authentication, invalidKeyMessage});
    // Whatever the transport let through, an answer past the limits is never read as values.
    if (raw->body.size() > maxAnswerBytes || jsonValueCount(raw->body) > maxAnswerValues)
        return unexpected(Error{ErrorKind::transient, answerTooLargeMessage()});
    Json answer = Json::object({});
    if (auto parsed = parseJson(raw->body); parsed && parsed->isObject()) answer = std::move(*parsed);
    if (raw->status < 200 || raw->status > 299) {
        const Json* error = answer.find("error");
        std::string message = "Something went wrong (" + std::to_string(raw->status) + ")";
        if (error && !error->isNull()) message = error->isString() ? error->asString() : toJsonText(*error);
        return unexpected(Error{statusKind(raw->status), std::move(message)});
    }
    return answer;
}

ClassServiceClient::ClassServiceClient(ServiceTransport& transport, std::string baseUrl, std::function<double()> clock)
    : transport_(transport), baseUrl_(std::move(baseUrl)), clock_(std::move(clock)) {}

void ClassServiceClient::serviceRequest(const std::string& key, const std::string& path, std::optional<Json> body, Done done) {
    std::optional<std::string> text;
    if (body) text = toJsonText(*body);
    sendText(key, path, text, std::move(done));
}

void ClassServiceClient::sendText(const std::string& key, const std::string& path, const std::optional<std::string>& body, Done done) {
    const std::string url = baseUrl_ + path;
    if (auto problem = keyAddressProblem(url)) return done(unexpected(Error{ErrorKind::invalidInput, std::move(*problem)}));
    if (!worker_) {
        transport_.send(url, key, body, [done = std::move(done)](HttpResult raw) { done(readServiceAnswer(raw)); });
        return;
    }
    // The board information of a large school is megabytes of JSON: read it where the board is not drawn.
    transport_.send(url, key, body, [worker = worker_, ui = ui_, done = std::move(done)](HttpResult raw) mutable {
        worker->post([ui, raw = std::move(raw), done = std::move(done)]() mutable {
            ui->post([answer = readServiceAnswer(raw), done = std::move(done)]() mutable { done(std::move(answer)); });
        });
    });
}

void ClassServiceClient::getBoardInfo(const std::string& key, Done done) { serviceRequest(key, "/v2/board/me", std::nullopt, std::move(done)); }

void ClassServiceClient::postBoardLink(const std::string& key, const Json& classId, Done done) {
    serviceRequest(key, "/v2/board/link", Json::object({{"classId", classId}}), std::move(done));
}

void ClassServiceClient::uploadNoteLog(const std::string& key, const PagePtr& note, UploadDone done) {
    uploadFrom(key, note, 0, std::nullopt, std::move(done));
}

void ClassServiceClient::uploadFrom(const std::string& key, PagePtr note, size_t start, std::optional<double> last, UploadDone done) {
    const size_t count = note->log ? note->log->size() : 0;
    if (start >= count) {
        done(last);
        return;
    }
    const size_t end = std::min(count, start + inkBatchSize);
    auto send = [this, key, note, end, done = std::move(done)](std::string body) mutable {
        const double batchLast = (*note->log)[end - 1]->t;
        sendText(key, "/v2/board/ink", body,
                 [this, key, note = std::move(note), end, batchLast, done = std::move(done)](ServiceAnswer answer) mutable {
                     if (!answer) {
                         done(unexpected(answer.error()));
                         return;
                     }
                     uploadFrom(key, std::move(note), end, batchLast, std::move(done));
                 });
    };
    // The events are immutable values, so a worker may write them while the board goes on.
    auto write = [note, start, end, clock = clock_] {
        // Written straight from the events, as the document stores them: a long log is never a value tree.
        std::string body = "{";
        bool first = true;
        writeJsonKey("pageId", body, first);
        writeJsonString(note->id, body);
        writeJsonKey("events", body, first);
        body += '[';
        for (size_t i = start; i < end; ++i) {
            if (i > start) body += ',';
            writeLogEvent(*(*note->log)[i], body);
        }
        body += ']';
        writeJsonKey("sentAt", body, first);
        writeJsonNumber(clock(), body);
        body += '}';
        return body;
    };
    if (!worker_) return send(write());
    worker_->post([ui = ui_, write = std::move(write), send = std::move(send)]() mutable {
        ui->post([body = write(), send = std::move(send)]() mutable { send(std::move(body)); });
    });
}

}  // namespace quorvel
