// The game's string table (cp932 literals).
#include "win32/resource.h"

namespace {

// Each text is paired with its id in the same row, so a text must move together with its id.
const GsStringResource kStrings[] = {
    {IDS_GS_MUTEX_NAME, "PebbleSpring_HostModule42_GuidName"},
    {IDS_GS_CLASS_NAME, "PebbleSpring_HostModule42_ClassName"},
    {IDS_GS_TITLE, "ZIZA"},
    {IDS_GS_ABOUT, "ZIZA  Version 0.1.0\nCopyright (C) MURO"},
    {IDS_GS_HOME_PAGE, ""},
};

}  // namespace

// Members not named here take their default or zero value.
const GsResourceModule gsResourceModule = {
    .strings = kStrings,
    .stringCount = sizeof kStrings / sizeof kStrings[0],
};
