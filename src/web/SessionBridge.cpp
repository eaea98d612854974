// Load and save answered from the page's memory.
#include "web/SessionBridge.h"

namespace quorvel {

void SessionBridge::invoke(std::string_view name, Json args, CommandCallback done) {
    CommandResult result = unexpected("the browser board has no command " + std::string(name));
    if (name == "load_boards") {
        std::lock_guard guard(lock_);
        result = saved_ ? Json(saved_) : Json(std::string());
    } else if (name == "save_boards") {
        const Json* data = args.find("data");
        if (data && data->isString()) {
            std::lock_guard guard(lock_);
            saved_ = data->sharedString();
            result = Json(nullptr);
        } else {
            result = unexpected(std::string("save_boards needs the document text as data"));
        }
    }
    ui_.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace quorvel
