// A document controller over a store whose host answers as the test scripts it, with the work
// done inline and a clock the test sets: what the controller's fixtures share.
#pragma once

#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"

#include <string_view>

namespace quorvel::test {

struct ControllerParts {
    ScriptedBridge bridge;
    FakeScheduler timers;
    InlineExecutor inlineWork;
    DocumentStore store{bridge, timers, inlineWork, inlineWork, [](std::string_view) {}};
    double now = 1'765'000'000'000;
    DocumentController docs{store, [this] { return now; }};
};

}  // namespace quorvel::test
