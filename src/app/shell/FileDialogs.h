// The file dialogs of the dock, made for a finger: "Insert picture or PDF" and "Save lesson".
#pragma once

#include <QFileDialog>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace quorvel {

/// A mounted file system as the dialog sees it.
struct MountedVolume {
    std::string root;
    bool ready = true;
    bool readOnly = false;
};

/// The removable drives (a USB stick) among `volumes`: those mounted below /media or /run/media,
/// where the desktop mounts them, and ready; with `writable`, only those that may be written.
[[nodiscard]] std::vector<std::string> removableDriveRoots(const std::vector<MountedVolume>& volumes, bool writable);

/// The mounted file systems now.
[[nodiscard]] std::vector<MountedVolume> mountedVolumes();

/// Qt's own dialog (never the platform's), large type, tall rows, most of `window`: opening on
/// Documents (the home folder when there is none), with Documents, Downloads, Pictures and the
/// removable drives on its side. Deletes itself when closed.
[[nodiscard]] QFileDialog* touchFileDialog(QWidget* window, const QString& title, QFileDialog::AcceptMode mode);

}  // namespace quorvel
