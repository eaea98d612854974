// Writing lesson files.
#include "platform/files/LessonFiles.h"

#include "core/model/LessonFile.h"
#include "platform/files/DurableFile.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace quorvel {

std::expected<Json, std::string> saveLessonFile(const std::string& path, const std::string& text) {
    const fs::path target(path);
    // Only ever a lesson, named as one: this command writes wherever it is told.
    if (!target.is_absolute() || !isLessonFileName(target.filename().string()))
        return std::unexpected("a lesson is saved only as an absolute path ending in " + std::string(lessonExtension) + ", not " + path);
    struct stat st {};
    const fs::path folder = target.parent_path();
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected("there is no folder " + folder.string());
    std::optional<mode_t> mode;
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::unexpected(path + " is a folder");
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 0777;
    }
    if (auto written = replaceFileDurably(target, text, mode); !written) return std::unexpected(written.error());
    return Json(path);
}

}  // namespace quorvel
