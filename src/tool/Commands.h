// The subcommands of quorvel-tool; each answers the process exit status.
#pragma once

#include <expected>
#include <string>

namespace quorvel::tool {

/// The whole text of a stored document, with the JSON parser's padding room behind it
/// (`acceptStoredPaddedDocument` reads it where it is), or why it cannot be read.
std::expected<std::string, std::string> readDocumentText(const std::string& file);

/// check FILE: whether the board accepts a stored document.
int runCheck(int argc, char** argv);
/// probe NAME: one geometry function on a JSON object from standard input.
int runProbe(int argc, char** argv);
/// export FILE [--note N] [--out PATH]: notes as PNG pictures; export FILE --pdf OUT: the lesson as one PDF.
int runExport(int argc, char** argv);

/// pdf-pages FILE [--pictures]: the page pictures the import makes from a PDF, as JSON.
int runPdfPages(int argc, char** argv);

}  // namespace quorvel::tool
