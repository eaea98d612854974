// The main screen as the benchmarks drive it: its services made in-process, a host that answers
// every command with nothing, and no network.
#pragma once

#include "app/shell/Importer.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"
#include "core/base/SerialQueue.h"
#include "core/base/WorkerPool.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/ClassService.h"
#include "platform/host/QtAsync.h"
#include "render/ImageCache.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvel::bench {

class QuietHost final : public CommandBridge {
public:
    void invoke(std::string_view, Json, CommandCallback done) override { done(Json()); }
};

class NoNetwork final : public ServiceTransport {
public:
    void send(const std::string&, const std::string&, const std::optional<std::string>&, std::function<void(HttpResult)> done) override {
        done(std::unexpected(std::string("offline")));
    }
};

/// A 1920 × 1080 main screen, shown; `importers` threads read pictures and PDFs for it.
struct OfflineScreen {
    explicit OfflineScreen(int importers) : importWorkers("bench-import", importers) {
        screen.resize(1920, 1080);
        screen.show();
    }

    QuietHost host;
    UiExecutor ui;
    QtScheduler scheduler;
    SerialQueue serialiser{"bench-doc"};
    DocumentStore store{host, scheduler, serialiser, ui};
    DocumentController documents{store};
    ImageCache images;
    SerialQueue exportQueue{"bench-export"};
    WorkerPool importWorkers;
    NoteExporter exporter{host, exportQueue, ui};
    Importer importer{importWorkers, ui};
    NoNetwork network;
    ClassServiceClient service{network, "", [] { return 0.0; }};
    MainScreen screen{ShellServices{documents, host, scheduler, images, exporter, service, nullptr, &importer}};
};

}  // namespace quorvel::bench
