#pragma once
// Replaces the set of files one owner keeps in a folder (a catalogue and its pictures, say) by a
// new set, a slice at a time, so that the folder holds the old set or the new one whole, never
// a mix of the two, however the work is cut or stopped:
//
// 1. The constructor takes the folder's lock, settles what a copy that stopped half-way left,
//    and makes a fresh working folder, STAGING.TAG, where the owner makes the new set.
// 2. prepared() records the new set in the working folder: from then on the new set is whole,
//    and a copy killed at any later point has it finished by the next one (settle()).
// 3. step() switches: the set's key file goes aside (into BACKUP.TAG) first, then the old files
//    and whatever stands in a new file's way, then the new files come in, the key file last, so
//    in between the folder holds no set at all. Then the record of the set in use is replaced
//    and the old files removed.
// 4. abandon() (and the destructor, before the switch is done) puts everything back as it was.
//
// Every file operation goes through SafeFolder, so no link in the folder is followed, and the
// owner's other files (isReserved) are never moved or removed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/SafeFolder.h"

namespace sky {

struct FileMark {
    uint32_t crc = 0;
    uint64_t size = 0;
    bool known = false;  // false: nothing was recorded of the file, so it counts as changed
    bool operator==(const FileMark&) const = default;
};
// Relative paths, "/" between parts, with what is known of each file.
using FileSet = std::map<std::string, FileMark>;

struct SwapOptions {
    std::string record;   // in the folder: the set in use, a line a file
    std::string lock;     // held while one copy installs; the system drops it with the process
    std::string staging;  // working folders STAGING.TAG (the new set) and BACKUP.TAG (the old)
    std::string backup;
    std::string keyFile;  // the file that makes a set: out first, in last
    // The owner's other files in the folder: never part of a set, never moved or removed.
    std::function<bool(std::string_view path)> isReserved;
    // The set in use where no record was kept (a folder from before records).
    std::function<FileSet(const SafeFolder& folder)> unrecorded;
};

class FolderSwap {
public:
    // Another copy of the program holds the lock, or this one swaps in the folder already.
    struct Busy : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Throws Busy, or std::runtime_error when the folder, the lock or the working folder can't be made.
    FolderSwap(std::filesystem::path folder, SwapOptions options);
    ~FolderSwap();
    FolderSwap(const FolderSwap&) = delete;
    FolderSwap& operator=(const FolderSwap&) = delete;

    const SafeFolder& folder() const { return *folder_; }
    // The working folder, relative to the folder, and as a path.
    const std::string& stagingName() const { return stagingName_; }
    std::filesystem::path staging() const { return folder_->path() / stagingName_; }

    // The new set is whole in the working folder; it must hold the key file. Throws when the
    // record can't be written. current() is then the set in use the switch replaces.
    void prepared(FileSet next);
    const FileSet& current() const { return before_; }
    // Moves or removes up to `budget` files (at least one); true once the new set is in and the
    // old one gone. Throws std::runtime_error naming the file at a failure, after putting the
    // old set back.
    bool step(size_t budget);
    // Puts the old set back and removes the working folders. Once the key file is in, the new
    // set is whole: it stays, and only what is left of the work is finished.
    void abandon();

    enum class Found { Nothing, Finished, Dropped, Busy };
    // What a copy that stopped left, settled when no copy holds the lock: a switch whose new
    // set was prepared is finished (Finished); a working folder of one that was not is removed
    // (Dropped), as are the leftovers of one that was done. Busy: another copy is at work.
    static Found settle(const std::filesystem::path& folder, const SwapOptions& options);

    // The record as it is written; names are escaped so that none can make a line of its own.
    static std::string recordText(const FileSet& set);
    // Lines that don't read, and paths that climb, are absolute or reserved, are left out.
    static FileSet parseRecord(std::string_view text, const std::function<bool(std::string_view)>& isReserved);

    struct Op;

private:
    struct Lock;
    void switchOne(const Op& op);
    void finish();
    void undo();
    static Found settleLocked(const SafeFolder& folder, const SwapOptions& options);

    SwapOptions options_;
    std::unique_ptr<SafeFolder> folder_;
    std::unique_ptr<Lock> lock_;
    std::string stagingName_, backupName_;
    enum class Stage { Preparing, Switching, Cleaning, Done } stage_ = Stage::Preparing;
    FileSet before_, next_;
    std::vector<Op> ops_;
    size_t opsMade_ = 0;
    std::vector<std::string> leftovers_;
};

}  // namespace sky
