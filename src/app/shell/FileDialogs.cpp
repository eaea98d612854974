// The dock's file dialogs.
#include "app/shell/FileDialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>

namespace quorvel {

std::vector<std::string> removableDriveRoots(const std::vector<MountedVolume>& volumes, bool writable) {
    std::vector<std::string> roots;
    for (const MountedVolume& volume : volumes) {
        if (!volume.ready || (writable && volume.readOnly)) continue;
        const std::string& root = volume.root;
        // Below the folder itself: /media/<user>/<label> or /media/<label>.
        const bool removable = (root.starts_with("/media/") && root.size() > 7) || (root.starts_with("/run/media/") && root.size() > 11);
        if (removable && std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

std::vector<MountedVolume> mountedVolumes() {
    std::vector<MountedVolume> out;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes())
        out.push_back({storage.rootPath().toStdString(), storage.isValid() && storage.isReady(), storage.isReadOnly()});
    return out;
}

QFileDialog* touchFileDialog(QWidget* window, const QString& title, QFileDialog::AcceptMode mode) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    auto* dialog = new QFileDialog(window, title, folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setViewMode(QFileDialog::List);
    QList<QUrl> side;
    for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (QFileInfo(path).isDir()) side << QUrl::fromLocalFile(path);
    }
    for (const std::string& root : removableDriveRoots(mountedVolumes(), mode == QFileDialog::AcceptSave))
        side << QUrl::fromLocalFile(QString::fromStdString(root));
    dialog->setSidebarUrls(side);
    dialog->setStyleSheet("QWidget { font-size: 20px; } QAbstractItemView::item { min-height: 48px; }"
                          "QPushButton, QToolButton, QLineEdit, QComboBox { min-height: 48px; min-width: 48px; }");
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->setIconSize(QSize(32, 32));
    if (window) dialog->resize(std::max(640, window->width() * 3 / 4), std::max(480, window->height() * 3 / 4));
    return dialog;
}

}  // namespace quorvel
