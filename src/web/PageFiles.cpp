// The page's files reach the program through its in-memory file system.
#include "web/PageFiles.h"

#include <emscripten.h>

#include <QString>

#include <cstdlib>
#include <map>

namespace quorvel {
namespace {

std::map<int, FilesChosen> picks;
FilesChosen handedFiles;
int nextPick = 1;

EM_JS(void, pageOpenPicker, (int token), {
    globalThis.quorvelPage.pickFiles(token);
});

// Files arrive as {name, bytes}; each handing replaces the files of the one before, which an
// import has read by then (a file still open stays readable until it is closed).
EM_JS(void, pageTakeFiles, (), {
    const page = globalThis.quorvelPage;
    if (!page) return;
    let handed = 0;
    let folder = null;
    page.deliverFiles = function(token, files) {
        if (folder) {
            for (const entry of FS.readdir(folder)) {
                if (entry === "." || entry === "..") continue;
                const inner = folder + "/" + entry;
                for (const name of FS.readdir(inner)) if (name !== "." && name !== "..") FS.unlink(inner + "/" + name);
                FS.rmdir(inner);
            }
            FS.rmdir(folder);
            folder = null;
        }
        const paths = [];
        if (files.length > 0) {
            folder = "/handed-" + (++handed);
            FS.mkdir(folder);
            files.forEach(function(file, index) {
                let name = String(file.name).split("/").join("_").split(String.fromCharCode(92)).join("_").split(String.fromCharCode(0)).join("_").split(String.fromCharCode(10)).join("_");
                if (name === "" || name === "." || name === "..") name = "file";
                // Two files of one name stay two files; each keeps its own name, which the toasts show.
                const path = folder + "/" + index + "/" + name;
                FS.mkdir(folder + "/" + index);
                FS.writeFile(path, file.bytes);
                paths.push(path);
            });
        }
        const text = paths.join("\n");
        const size = lengthBytesUTF8(text) + 1;
        const out = _malloc(size);
        stringToUTF8(text, out, size);
        _quorvel_page_files(token, out);
    };
});

}  // namespace

void pickPageFiles(FilesChosen chosen) {
    const int token = nextPick++;
    picks.emplace(token, std::move(chosen));
    pageOpenPicker(token);
}

void onPageFilesHanded(FilesChosen handed) {
    handedFiles = std::move(handed);
    pageTakeFiles();
}

}  // namespace quorvel

// `paths`: malloc'd, one path per line. Token 0: files dropped or pasted.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_page_files(int token, char* paths) {
    const QStringList files = QString::fromUtf8(paths ? paths : "").split(u'\n', Qt::SkipEmptyParts);
    std::free(paths);
    if (token == 0) {
        if (quorvel::handedFiles && !files.isEmpty()) quorvel::handedFiles(files);
        return;
    }
    auto pick = quorvel::picks.find(token);
    if (pick == quorvel::picks.end()) return;
    quorvel::FilesChosen chosen = std::move(pick->second);
    quorvel::picks.erase(pick);
    chosen(files);
}
