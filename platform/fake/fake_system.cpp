// Fake hooks of the system services.
#include "gsfake/fake_system.h"

#include "core/cpu_override.h"
#include "core/shell_open.h"

namespace gsfake {

// Forwards made-up processor features to the CPU override, which ClearCpuid drops, and returns the
// shell opens recorded in place of real ones.
void SetCpuid(int leaf, std::array<uint32_t, 4> regs) { gs::cpu::SetLeaf(leaf, regs); }
void SetFeatureEdx(uint32_t edx) { gs::cpu::SetFeatureEdx(edx); }
void SetXgetbv(uint64_t xcr0) { gs::cpu::SetXcr0(xcr0); }
void ClearCpuid() { gs::cpu::Clear(); }
std::vector<std::string> ShellOpens() { return gs::shell::RecordedOpens(); }

}  // namespace gsfake
