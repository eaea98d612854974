// Files a teacher hands the page: the browser's own file picker, a drop onto the page, a paste.
#pragma once

#include <QStringList>

#include <functional>

namespace quorvel {

using FilesChosen = std::function<void(const QStringList& paths)>;

/// Opens the browser's file picker for pictures and PDFs (several at once); `chosen` gets the
/// files' paths in the program's in-memory file system, or nothing when the teacher cancels
/// (some browsers never say so). Each pick replaces the files of the one before. UI thread.
void pickPageFiles(FilesChosen chosen);

/// Where files dropped onto the page or pasted into it go; before it, no files reach the program.
void onPageFilesHanded(FilesChosen handed);

}  // namespace quorvel
