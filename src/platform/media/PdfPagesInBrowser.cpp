// A PDF's pages in the browser build, where Poppler is not.
#include "platform/media/PdfImport.h"

#include <QFileInfo>

namespace quorvel {

Expected<PdfPages, std::string> pdfPages(const QString& path, const PageProgress&, const PdfLimits&) {
    return unexpected(QFileInfo(path).fileName().toStdString() + " cannot be opened: PDF worksheets are not read in the browser yet");
}

}  // namespace quorvel
