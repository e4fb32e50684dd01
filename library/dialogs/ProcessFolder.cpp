/*
 * Reads the working directory through the error_code overload, so a failed read gives an empty
 * string instead of an exception.
 */
#include "ProcessFolder.h"

#include <filesystem>
#include <system_error>

namespace Skiffline {

std::string currentDirectory()
{
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

} // namespace Skiffline
