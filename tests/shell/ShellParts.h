// What the main screen works with, as fakes and real document operations: the base of the screen fixtures.
#pragma once

#include "ServiceFakes.h"
#include "TestSupport.h"
#include "app/shell/Importer.h"
#include "app/shell/LessonSave.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/ClassService.h"
#include "core/update/UpdateScheduler.h"
#include "render/ImageCache.h"

namespace quorvel::test {

/// A scripted host, a manual clock, work run at once, and a scripted class service.
struct ShellParts {
    ShellServices services() {
        ShellServices out{documents, bridge, clock, images, exporter, service, &updates, &importer};
        out.lessons = &lessons;
        return out;
    }

    ScriptedBridge bridge;
    FakeScheduler clock;
    InlineExecutor serialiser, uiThread;
    DocumentStore store{bridge, clock, serialiser, uiThread};
    DocumentController documents{store};
    ImageCache images;
    InlineExecutor exportWorker;
    NoteExporter exporter{bridge, exportWorker, uiThread};
    LessonSaver lessons{bridge, exportWorker, true};
    InlineExecutor importWorker;
    Importer importer{importWorker, uiThread};
    ScriptedTransport transport;
    ClassServiceClient service{transport, "https://svc.test", [] { return 0.0; }};

    // Updates on the manual clock, whose local time starts at `localStart`; started only by the
    // tests that look at them. Every check offers `offered`; saves and syncs answer at once.
    UpdateHooks updateHooks() {
        UpdateHooks hooks;
        hooks.check = [this](auto done) { done(offered); };
        hooks.save = [](auto done) { done(std::nullopt); };
        hooks.syncRun = [](auto done) { done(); };
        hooks.install = [this](auto failed) {
            ++installs;
            if (installFailure) failed(*installFailure);
        };
        hooks.toast = [this](std::string text) { if (onToast) onToast(std::move(text)); };
        hooks.changed = [this] { if (onUpdatesChanged) onUpdatesChanged(); };
        hooks.closePrompt = [this] { if (onClosePrompt) onClosePrompt(); };
        return hooks;
    }
    std::optional<UpdateOffer> offered = UpdateOffer{"0.4.1", "Faster ink\nSharper shapes", std::nullopt};
    std::optional<std::string> installFailure;
    int installs = 0;
    Millis localStart{std::chrono::hours(20)};
    std::function<void(std::string)> onToast;
    std::function<void()> onUpdatesChanged, onClosePrompt;
    UpdateScheduler updates{clock,
                            UpdateClock{[this] { return localStart + clock.now(); },
                                        [](Millis at) { return static_cast<int>(at / std::chrono::hours(1) % 24); }},
                            updateHooks()};
};

}  // namespace quorvel::test
