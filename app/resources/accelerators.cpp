// Accelerator table 104: the game's command keys (virtual-key entries, no
// menu flash).
#include "win32/window.h"

namespace {

constexpr BYTE kVirt = FVIRTKEY | FNOINVERT;

const ACCEL kTable104[] = {
    {kVirt | FALT, VK_F4, 40002},      // exit
    {kVirt, VK_F3, 40008},             // settings
    {kVirt, VK_F5, 40009},             // full screen
    {kVirt | FALT, VK_RETURN, 40009},  // full screen
    {kVirt, VK_F8, 40011},             // screenshot
    {kVirt, 'T', 40013},               // return to title
    {kVirt, 'S', 40015},               // quick save
    {kVirt, 'L', 40016},               // quick load
    {kVirt, 'R', 40018},               // return
    {kVirt, 'A', 40020},               // auto mode
    {kVirt, 'K', 40022},               // skip mode
    {kVirt, VK_F1, 40104},             // save screen
    {kVirt, VK_F2, 40105},             // load screen
    {kVirt, 'Z', 40125},               // quit-save load
};

}  // namespace

const GsAcceleratorResource gsAcceleratorResources[] = {
    {104, kTable104, sizeof kTable104 / sizeof kTable104[0]},
};
const size_t gsAcceleratorResourceCount = sizeof gsAcceleratorResources / sizeof gsAcceleratorResources[0];
