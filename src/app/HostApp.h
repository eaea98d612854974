// Starts the host in its fixed order and runs the window until the program ends.
#pragma once

#include <QApplication>

namespace quorvel {

/// Runs the program; answers the exit status. Throws std::runtime_error when start-up fails.
int runHost(QApplication& app);

}  // namespace quorvel
