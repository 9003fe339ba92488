// The settings file reader: any text parsed, and what it gave written out
// and parsed again, which must give the same values; then the same text as
// the saved settings of the host, read back by start-up's settings loader.
#include "fuzz/FuzzSupport.h"

#include "display/Settings.h"
#include "platform/win/SettingsFile.h"
#include "platform/win/UserFiles.h"

#include <string>
#include <vector>

namespace {

bool SameValues(const std::vector<SettingsValue> &a, const std::vector<SettingsValue> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data)
            return false;
    return true;
}

void CheckRoundTrip(const std::string &text)
{
    std::vector<SettingsValue> values;
    if (!ParseSettings(text, values))
        return;
    std::vector<SettingsValue> again;
    FuzzCheck(ParseSettings(FormatSettings(values), again), "written settings have their header");
    FuzzCheck(SameValues(values, again), "written settings read back as they were");
}

// The file the settings store keeps the host's key in.
std::string HostSettingsFile()
{
    static const std::string file = [] {
        MakeDirectories(SettingsDirectory());
        return SettingsDirectory() + "/" + SafeFileName("software\\quarnel\\veltradx7\\veltrafuzz") + ".settings";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    std::string text(reinterpret_cast<const char *>(data), size);
    CheckRoundTrip(text);
    WriteInputFile(HostSettingsFile().c_str(), data, size);
    RunEngine([] {
        DisplaySettings settings = SettingsFromEngine();
        LoadSettings(settings);
    });
    return 0;
}
