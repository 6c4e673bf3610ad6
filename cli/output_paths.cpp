#include "cli/output_paths.h"

std::string FolderOf(const std::string& path, const char* separators)
{
    const size_t slash = path.find_last_of(separators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TemporaryName(unsigned long processId, int attempt)
{
    return ".tessivar-cli-" + std::to_string(processId) + "-" + std::to_string(attempt) + ".tmp";
}
