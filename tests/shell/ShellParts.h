// What the main screen works with, as fakes and real document operations: the base of the screen fixtures.
#pragma once

#include "ServiceFakes.h"
#include "TestSupport.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/ClassService.h"
#include "render/ImageCache.h"

namespace quorvel::test {

/// A scripted host, a manual clock, work run at once, and a scripted class service.
struct ShellParts {
    ShellServices services() { return {documents, bridge, clock, images, exporter, service}; }

    ScriptedBridge bridge;
    FakeScheduler clock;
    InlineExecutor serialiser, uiThread;
    DocumentStore store{bridge, clock, serialiser, uiThread};
    DocumentController documents{store};
    ImageCache images;
    InlineExecutor exportWorker;
    NoteExporter exporter{bridge, exportWorker, uiThread};
    ScriptedTransport transport;
    ClassServiceClient service{transport, "https://svc.test", [] { return 0.0; }};
};

}  // namespace quorvel::test
