// Test hooks of the registry: its reset, and which hive file the process uses.
#include "platform/registry/registry_private.h"
#include "platform/registry/store.h"
#include "platform/testing.h"
#include "platform/testing/reset.h"

#include <fcntl.h>
#include <unistd.h>

void pyxle::platform::ResetRegistry() {
    OpenKeys().open.clear();
    OpenKeys().next = 0x1000;
    regstore::ResetLocation();
}

using namespace pyxle::platform::regstore;

std::string TestUseTemporaryRegistry() {
    UseFile(""); // without a folder, no registry at all
    std::string folder = MakeTempFolder();
    if (folder.empty()) return std::string();
    std::string file = folder + "/registry.reg";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string();
    close(fd);
    UseFile(file);
    return file;
}

void TestUseRegistryFile(const std::string& path) {
    UseFile(path);
}
