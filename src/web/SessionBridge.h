// The browser page's host, for now: the board document lives as long as the page does.
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"

#include <memory>
#include <mutex>
#include <string>

namespace quorvel {

///   SessionBridge bridge(ui);
///   DocumentStore store(bridge, scheduler, serialiser, ui);
///
/// Answers the document store's two commands from memory: the page starts from the default
/// document and a reload forgets the board. Every other command fails with a plain reason.
class SessionBridge final : public CommandBridge {
public:
    explicit SessionBridge(Executor& ui) : ui_(ui) {}
    void invoke(std::string_view name, Json args, CommandCallback done) override;

private:
    Executor& ui_;
    std::mutex lock_;
    std::shared_ptr<const std::string> saved_;  // the last saved document text, or none
};

}  // namespace quorvel
