#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/storage/AssetFolder.h"

namespace sky {

std::filesystem::path runningProgram() {
    // Linux names the running binary here, symbolic links resolved.
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        throw std::runtime_error(std::string("can't tell where the program is installed; set ") + kAssetFolderVariable +
                                 " to the folder of its art");
    return executable;
}

}  // namespace sky
