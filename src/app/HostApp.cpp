// Starts the host in its fixed order and runs the window until the program ends.
#include "app/HostApp.h"

#include "platform/host/AppSettings.h"
#include "platform/files/FileCommands.h"
#include "platform/host/HostBridge.h"
#include "platform/host/HostCommands.h"
#include "platform/host/KeychainCredentialStore.h"
#include "app/MainWindow.h"
#include "platform/host/PackageInstaller.h"
#include "platform/host/Pending.h"
#include "platform/host/Updater.h"
#include "platform/host/UrlPolicy.h"
#include "core/update/UpdateManifest.h"
#include "app/shell/BoardApp.h"
#include "app/shell/MainScreen.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>
#include <stdexcept>

namespace quorvel {
namespace {

/// Everything fixed at build time that the running host needs.
struct AppContext {
    WindowSettings window;
    std::vector<std::string> serviceBaseUrls;
};

AppContext buildContext() {
    if (!QFile::exists(":/quorvel.svg")) throw std::runtime_error("the built-in program icon is missing");
    AppContext ctx;
    ctx.window.title = settings::productName;
    ctx.serviceBaseUrls = {settings::classServiceBaseUrl, settings::devClassServiceBaseUrl};
    return ctx;
}

PathResult standardFolder(QStandardPaths::StandardLocation location, const char* what) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return std::unexpected(std::string("could not determine the ") + what + " folder");
    return std::filesystem::path(path.toStdString());
}

HostFolders hostFolders() {
    HostFolders folders;
    folders.appDataBase = standardFolder(QStandardPaths::GenericDataLocation, "application-data");
    folders.pictureBases = {standardFolder(QStandardPaths::PicturesLocation, "Pictures"),
                            standardFolder(QStandardPaths::DocumentsLocation, "Documents"),
                            standardFolder(QStandardPaths::DownloadLocation, "Downloads")};
    folders.bundleIdentifier = settings::bundleIdentifier;
    folders.productName = settings::productName;
    return folders;
}

void logToConsole(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

}  // namespace

int runHost(QApplication& app, const std::optional<ServiceEndpoint>& service) {
    // 1. The application context.
    const AppContext ctx = buildContext();
    QApplication::setApplicationName(settings::productName);
    QApplication::setApplicationVersion(settings::version);
    QApplication::setWindowIcon(QIcon(":/quorvel.svg"));

    // 2. URL opener: only the class service's download pages.
    auto openUrl = [bases = ctx.serviceBaseUrls](const std::string& url) -> CommandResult {
        if (!isOpenableUrl(url, bases)) return std::unexpected("not allowed to open " + url);
        if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url)))) return std::unexpected("no program opens " + url);
        return Json();
    };

    // 3. The empty update slot, and the updater that fills it.
    Pending pending;
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    UpdaterSettings update{settings::version, std::string(thisUpdatePlatform()), settings::updateHostSuffix, settings::updaterPublicKey,
                           installPrefixOf(QCoreApplication::applicationDirPath().toStdString()), {}};
    for (const QString& argument : arguments) update.arguments.push_back(argument.toStdString());
    Updater updater(pending, std::move(update), logToConsole);

    // 4. The command handler.
    const HostFolders folders = hostFolders();
    const PathResult data = dataFolder(folders);
    BoardKeyKeeper keys(std::make_shared<KeychainCredentialStore>(QString::fromUtf8(settings::bundleIdentifier)),
                        data ? *data / "board-key" : std::filesystem::path(), logToConsole);
    FileCommands files(folders, keys, logToConsole);
    HostBridge bridge;
    QPointer<MainWindow> window;
    installHostCommands(bridge, files, updater,
                        {[&window] { return window && window->isFullScreen(); },
                         [&window](bool on) {
                             if (window) window->setFullScreen(on);
                         },
                         settings::version, openUrl});

    // 5. The window with the board UI; the board loads the document itself.
    MainWindow mainWindow(ctx.window);
    window = &mainWindow;
    BoardApp board(bridge, service ? service->baseUrl : std::string(settings::serviceBaseUrl));
    if (service) board.transport().setTlsConfiguration(service->tls);
    if (service && service->requestLimit) board.transport().setRequestLimit(*service->requestLimit);
    if (service && service->syncInterval) board.sync().setInterval(*service->syncInterval);
    mainWindow.setContent(&board.screen());
    mainWindow.onClose([&] { board.flush(); });
    mainWindow.showAtStart();
    // The trees an update left beside the program go once this version has shown it can load the notes.
    std::optional<size_t> loaded;
    loaded = board.controller().addListener([&](const DocumentPtr&) {
        updater.documentLoaded();
        if (loaded) board.controller().removeListener(*loaded);
    });
    board.start();
    const int status = app.exec();
    updater.stop();
    // Nobody waits for a keyring that has not answered once the window is gone.
    keys.close();
    return status;
}

}  // namespace quorvel
