// The registry file reader over arbitrary text: what it reads, written back and read again, must
// be the same hive, and writing that again must give the same text.
#include "platform/registry/file.h"

#include <cstdlib>
#include <string_view>

namespace {

using namespace pyxle::platform::regfile;

bool SameValues(const Key& a, const Key& b) {
    if (a.Values().size() != b.Values().size()) return false;
    for (size_t i = 0; i < a.Values().size(); ++i) {
        const Value& x = a.Values()[i];
        const Value& y = b.Values()[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    return true;
}

bool SameHive(const Hive& a, const Hive& b) {
    if (a.Keys().size() != b.Keys().size()) return false;
    for (size_t i = 0; i < a.Keys().size(); ++i) {
        const Key& x = a.Keys()[i];
        const Key& y = b.Keys()[i];
        if (x.path != y.path || x.written != y.written || !SameValues(x, y)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Hive first;
    if (!ParseHive(text, &first)) return 0;
    std::string written = FormatHive(first);
    Hive second;
    if (!ParseHive(written, &second)) std::abort();
    if (!SameHive(first, second)) std::abort();
    if (FormatHive(second) != written) std::abort();
    return 0;
}
