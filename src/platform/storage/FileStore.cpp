/*
 * Provides the desktop's store as one shared object, made at the first diskStore() call and reused
 * afterwards.
 */
#include "platform/storage/FileStore.h"

namespace sky {

namespace {

class DiskStore : public FileStore {
public:
    const char* journalMode() const override { return "WAL"; }
};

}  // namespace

std::shared_ptr<FileStore> diskStore() {
    static const std::shared_ptr<FileStore> disk = std::make_shared<DiskStore>();
    return disk;
}

}  // namespace sky
