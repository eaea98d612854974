// The browser page's entry: the board on a default document with the pen, nothing around it yet.
#include "app/board/BoardView.h"
#include "core/base/SerialQueue.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "platform/host/QtAsync.h"
#include "render/ImageCache.h"
#include "web/SessionBridge.h"

#include <QApplication>

#include <memory>

namespace {

struct Page {
    quorvel::UiExecutor ui;
    quorvel::QtScheduler scheduler;
    quorvel::SerialQueue serialiser{"serialiser"};
    quorvel::SessionBridge bridge{ui};
    quorvel::DocumentStore store{bridge, scheduler, serialiser, ui};
    quorvel::DocumentController documents{store};
    quorvel::ImageCache images;
    quorvel::BoardView board{images};
};

void show(quorvel::BoardView& board, const quorvel::DocumentPtr& document) {
    if (!document) return;
    quorvel::BoardInputs inputs = board.inputs();
    inputs.page = quorvel::currentPage(*document);
    inputs.theme = document->theme;
    inputs.tool = quorvel::Tool{quorvel::ToolKind::pen};
    inputs.measure = document->measure.value_or(quorvel::MeasureSettings{});
    board.setInputs(std::move(inputs));
}

}  // namespace

int main(int argc, char** argv) {
    // Every pointer sample must reach the board: a stroke drawn from merged samples loses its shape.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    // exec() leaves main by unwinding while the page keeps running, so nothing lives on main's stack.
    auto* page = new Page;
    page->board.setOnCommit([page](const quorvel::BoardView::ItemsChange& change) { page->documents.commitItems(change); });
    (void)page->documents.addListener([page](const quorvel::DocumentPtr& document) { show(page->board, document); });
    page->store.loadDocument([page](quorvel::DocumentPtr document) { page->documents.setLoadedDocument(std::move(document)); });
    page->board.showFullScreen();
    return app.exec();
}
