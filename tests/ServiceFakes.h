// A class service transport for tests: records each request and answers it when the test says so.
#pragma once

#include "core/sync/ClassService.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

/// Records requests; answers them when the test says so (as the network would, later).
struct ScriptedTransport final : ServiceTransport {
    struct Request {
        std::string url, key;
        std::optional<std::string> body;
        std::function<void(HttpResult)> done;
    };
    void send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
              std::function<void(HttpResult)> done) override {
        requests.push_back({url, key, body, std::move(done)});
        pending.push_back(requests.size() - 1);
    }
    /// Answers the oldest waiting request.
    void answer(HttpResult result) {
        ASSERT_FALSE(pending.empty());
        const size_t i = pending.front();
        pending.pop_front();
        requests[i].done(std::move(result));
    }
    void answerAll(int status, const std::string& body = "{}") {
        while (!pending.empty()) answer(HttpAnswer{status, body});
    }
    std::vector<Request> requests;
    std::deque<size_t> pending;
};

}  // namespace quorvel::test
