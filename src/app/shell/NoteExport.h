// "Save as image" and "Save lesson as PDF" without holding up the board: drawn on a worker.
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"
#include "core/base/Expected.h"
#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <QByteArray>

#include <functional>
#include <string>

namespace quorvel {

///   NoteExporter exporter(bridge, exportQueue, uiExecutor);
///   exporter.exportCurrentNote(controller.document(), viewport, [&](std::string text) { screen.showToast(text); });
class NoteExporter {
public:
    /// `worker` draws the pictures, one after another; `ui` is the UI thread, where the toast goes.
    /// Without the host (`hostPresent` false) the bridge downloads the file and the toast says so.
    NoteExporter(CommandBridge& bridge, Executor& worker, Executor& ui, bool hostPresent = true)
        : bridge_(bridge), worker_(worker), ui_(ui), hostPresent_(hostPresent) {}

    /// Draws the current note as it is now, hands the PNG to the host (save_png_bytes), then tells
    /// `toast` "Saved to <path>" (or "Downloaded to …") or "Export failed: <error>" on the UI thread. The board can be
    /// drawn on meanwhile: the note is an immutable value. Does nothing without a document.
    void exportCurrentNote(const DocumentPtr& document, const ViewportReport& report, std::function<void(const std::string&)> toast);

    /// Draws every note as a page of one PDF, hands it to the host (save_pdf_bytes), then tells
    /// `toast` "Saved to <path>" or "Export failed: <error>" on the UI thread. An empty note is
    /// framed by `report`, the area the board last showed. Does nothing without a document.
    void exportLesson(const DocumentPtr& document, const ViewportReport& report, std::function<void(const std::string&)> toast);

private:
    /// Hands `file` to the host with `command` (its bytes under `key`), or toasts why there is none.
    void save(const char* command, const char* key, const std::string& fileName, Expected<QByteArray, std::string> file,
              const std::function<void(const std::string&)>& toast);

    CommandBridge& bridge_;
    Executor& worker_;
    Executor& ui_;
    bool hostPresent_;
};

}  // namespace quorvel
