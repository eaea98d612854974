// A PDF's pages in the browser build, drawn by the page's pdf.js: the import's worker asks the
// browser's main thread for one step at a time (open, a page's size, a page's pixels) and waits
// for the answer, so the main thread, which runs the board, never waits on the worker.
#include "platform/media/PdfImport.h"

#include "platform/media/PictureImport.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <QFile>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

// What the page is asked to do; the numbers are shared with pdfOnMain below.
enum class Ask : int { open = 0, size = 1, draw = 2, forget = 3, close = 4 };
// What it answers.
enum class Said : int { failed = 0, opened = 1, size = 2, drawn = 3 };

/// One question to the page and, once it came, its answer.
struct Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    Said said = Said::failed;
    double a = 0, b = 0;
    unsigned char* pixels = nullptr;  ///< malloc'd by the page; whoever takes it frees it
    std::string text;
};

// Questions by ticket: an answer that comes after its asker gave up finds nothing and is dropped.
std::mutex questionsMutex;
std::map<int, std::shared_ptr<Question>> questions;
int nextTicket = 1;
std::atomic<int> nextDocument{1};

struct Request {
    int document, ticket, what;
    double a, b, c, d;
};

// Runs on the browser's main thread. The page's part (pdfjs, loaded on first use) works with
// promises; each step ends in one call of _quorvel_pdf_answer. `what` as Ask.
EM_JS(void, pdfOnMain, (int doc, int ticket, int what, double a, double b, double c, double d), {
    function answer(said, x, y, pixels, text) {
        let pixelsAt = 0;
        if (pixels) {
            pixelsAt = _malloc(pixels.length);
            if (pixelsAt) HEAPU8.set(pixels, pixelsAt);
            else { said = 0; text = "memory"; }
        }
        let textAt = 0;
        if (text) {
            const size = lengthBytesUTF8(text) + 1;
            textAt = _malloc(size);
            if (textAt) stringToUTF8(text, textAt, size);
        }
        _quorvel_pdf_answer(ticket, said, x, y, pixelsAt, textAt);
    }
    function failed(error) {
        const name = error && error.name ? String(error.name) : "";
        if (name !== "RenderingCancelledException") console.warn("PDF: " + (error && error.message ? error.message : error));
        answer(0, 0, 0, null, name === "PasswordException" ? "password" : "damaged");
    }
    const page = globalThis.quorvelPage;
    let bytes = null;
    if (what === 0) {
        bytes = HEAPU8.slice(a, a + b);
        _free(a);
    }
    if (!page || !page.pdf) {
        if (what <= 2) answer(0, 0, 0, null, "damaged");
        return;
    }
    page.pdf().then(function (pdf) {
        if (what === 0) return pdf.open(doc, bytes).then(function (count) { answer(1, count, 0); });
        if (what === 1) return pdf.size(doc, a).then(function (size) { answer(2, size.width, size.height); });
        if (what === 2) return pdf.draw(doc, a, b, c, d).then(function (pixels) { answer(3, b, c, pixels); });
        if (what === 3) return pdf.forget(doc, false);
        return pdf.forget(doc, true);
    }).catch(what <= 2 ? failed : function (error) { console.warn("PDF: " + error); });
});

void askOnMain(void* request) {
    const Request r = *static_cast<Request*>(request);
    std::free(request);
    pdfOnMain(r.document, r.ticket, r.what, r.a, r.b, r.c, r.d);
}

void post(int document, int ticket, Ask what, double a = 0, double b = 0, double c = 0, double d = 0) {
    auto* request = static_cast<Request*>(std::malloc(sizeof(Request)));
    *request = {document, ticket, static_cast<int>(what), a, b, c, d};
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, askOnMain, request);
}

enum class Waited { answered, stopped, late };

/// One PDF open in the page, for one import worker.
class PageDocument {
public:
    explicit PageDocument(const StopToken& stop) : stop_(stop), id_(nextDocument++) {}
    ~PageDocument() {
        if (opened_) post(id_, 0, Ask::close);
    }
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    /// Asks the page and waits for its answer, for the stop, or until `deadline`; a question
    /// given up on is taken back from the page (its drawing cancelled).
    Waited ask(Ask what, Question& out, Clock::time_point deadline, double a = 0, double b = 0, double c = 0, double d = 0) {
        auto question = std::make_shared<Question>();
        int ticket = 0;
        {
            std::lock_guard lock(questionsMutex);
            ticket = nextTicket++;
            questions.emplace(ticket, question);
        }
        if (what == Ask::open) opened_ = true;
        post(id_, ticket, what, a, b, c, d);
        Waited waited = Waited::answered;
        {
            std::unique_lock lock(question->mutex);
            // The stop token has no waiting of its own here: it is looked at a few times a second.
            while (!question->done) {
                if (stop_.stop_requested()) {
                    waited = Waited::stopped;
                    break;
                }
                const Clock::time_point now = Clock::now();
                if (now >= deadline) {
                    waited = Waited::late;
                    break;
                }
                question->answered.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(50)));
            }
        }
        {
            std::lock_guard lock(questionsMutex);
            questions.erase(ticket);
        }
        std::lock_guard lock(question->mutex);
        if (question->done) {
            // Answered at the last moment: the answer counts.
            out.said = question->said;
            out.a = question->a;
            out.b = question->b;
            out.pixels = std::exchange(question->pixels, nullptr);
            out.text = std::move(question->text);
            return Waited::answered;
        }
        // The page drops what it was doing for this PDF; it opens it again for the next question.
        if (waited == Waited::late) post(id_, 0, Ask::forget);
        return waited;
    }

private:
    StopToken stop_;
    int id_;
    bool opened_ = false;
};

}  // namespace

Expected<PdfPages, std::string> pdfPages(const QString& path, const PageProgress& progress, const PdfLimits& limits) {
    const std::string name = displayName(path);
    const std::string stopped = "adding " + name + " was stopped";
    const std::string damaged = name + " cannot be opened: it is damaged or not a PDF";
    constexpr Clock::time_point never = Clock::time_point::max();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unexpected(damaged);
    const qint64 length = file.size();
    // The page takes the bytes and frees them.
    auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(std::max<qint64>(length, 1))));
    if (!bytes) return unexpected(damaged);
    if (file.read(reinterpret_cast<char*>(bytes), length) != length) {
        std::free(bytes);
        return unexpected(damaged);
    }
    file.close();

    PageDocument document(limits.stop);
    Question opened;
    if (document.ask(Ask::open, opened, never, static_cast<double>(reinterpret_cast<std::uintptr_t>(bytes)), static_cast<double>(length)) !=
        Waited::answered)
        return unexpected(stopped);
    if (opened.said != Said::opened) return unexpected(opened.text == "password" ? name + " is protected by a password" : damaged);
    const int count = static_cast<int>(opened.a);
    if (auto refusal = pdfPageCountRefusal(name, count)) return unexpected(std::move(*refusal));

    PdfPages result;
    std::vector<int> tooComplex;
    result.pages.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (limits.stop.stop_requested()) return unexpected(stopped);
        if (progress) progress(i + 1, count);
        Question size;
        if (document.ask(Ask::size, size, never, i) != Waited::answered) return unexpected(stopped);
        if (size.said != Said::size) return unexpected(name + ": page " + std::to_string(i + 1) + " cannot be read");
        // The picture's size is rounded as Poppler rounds it.
        const double dpi = pdfPageDpi(size.a, size.b);
        const int width = static_cast<int>(size.a * dpi / 72 + 0.5);
        const int height = static_cast<int>(size.b * dpi / 72 + 0.5);
        if (width < 1 || height < 1) return unexpected(name + ": page " + std::to_string(i + 1) + " cannot be drawn");
        Question drawn;
        const Waited waited = document.ask(Ask::draw, drawn, Clock::now() + limits.pageBudget, i, width, height, dpi / 72);
        if (waited == Waited::stopped || limits.stop.stop_requested()) {
            std::free(drawn.pixels);
            return unexpected(stopped);
        }
        if (waited == Waited::late) {
            tooComplex.push_back(i + 1);
            continue;
        }
        if (drawn.said != Said::drawn || !drawn.pixels) {
            std::free(drawn.pixels);
            return unexpected(name + ": page " + std::to_string(i + 1) + " cannot be drawn");
        }
        // pdf.js paints the page on white, so every pixel is opaque: as Poppler's picture, it has no alpha.
        const QImage image =
            QImage(drawn.pixels, width, height, width * 4, QImage::Format_RGBX8888, std::free, drawn.pixels).convertToFormat(QImage::Format_RGB32);
        if (auto problem = addPdfPage(result, name, i, image, dpi)) return unexpected(std::move(*problem));
    }
    return finishedPdfPages(std::move(result), name, tooComplex);
}

}  // namespace quorvel

// Called on the browser's main thread with the answer to the question `ticket`; takes `pixels`
// and `text` (malloc'd, or null). `said` as Said.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_pdf_answer(int ticket, int said, double a, double b, unsigned char* pixels, char* text) {
    std::shared_ptr<quorvel::Question> question;
    {
        std::lock_guard lock(quorvel::questionsMutex);
        auto found = quorvel::questions.find(ticket);
        if (found != quorvel::questions.end()) question = found->second;
    }
    std::string words = text ? text : "";
    std::free(text);
    if (!question) {
        std::free(pixels);
        return;
    }
    {
        std::lock_guard lock(question->mutex);
        question->said = static_cast<quorvel::Said>(said);
        question->a = a;
        question->b = b;
        question->pixels = pixels;
        question->text = std::move(words);
        question->done = true;
    }
    question->answered.notify_all();
}
