// Starts the host in its fixed order and runs the window until the program ends.
#pragma once

#include <QApplication>
#include <QSslConfiguration>

#include <chrono>
#include <optional>
#include <string>

namespace quorvel {

/// A class service other than the built-in one, with the certificates it is trusted by: a test's
/// local service. The program itself always talks to its build setting's service.
struct ServiceEndpoint {
    std::string baseUrl;
    QSslConfiguration tls;
    /// Instead of `serviceRequestLimit`, so that a test of a trickling service is short.
    std::optional<std::chrono::milliseconds> requestLimit;
    /// Instead of the minute between syncs, so that an end-to-end test of the sync waits seconds.
    std::optional<std::chrono::milliseconds> syncInterval;
};

/// Runs the program; answers the exit status. Throws std::runtime_error when start-up fails.
int runHost(QApplication& app, const std::optional<ServiceEndpoint>& service = std::nullopt);

}  // namespace quorvel
