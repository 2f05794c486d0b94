/*
 * Fills a CGsCpuInfo from the CPUID instruction and turns the vendor, family and model it finds
 * into a readable name. Identify reads the leaves in order, and each later step relies on fields
 * set earlier: the highest leaf number guards leaves 1 and 7, and the vendor number and family
 * select a branch in ModelIndex. ModelIndex answers with a position in kModelNames, which it looks
 * up by text through Find. GsProcessorCanAvx2 runs the identification on a record of its own and
 * keeps just the yes or no.
 */
#include "base/cpu_info.h"

#include <cstring>

#include "win32/cpu.h"

namespace {

struct Vendor {
    // Exactly 12 characters, compared without the terminator; shorter names are padded, as in "UMC
    // UMC UMC " with its final space.
    const char* id;
    const char* shortName;
    const char* company;
};

// The order is fixed: Identify stores the position plus one as vendorNumber, and the case labels
// in ModelIndex use those numbers. Moving a row would give processors the model names of another
// vendor.
const Vendor kVendors[] = {
    {"GenuineIntel", "Intel", "Intel Corporation"}, {"AuthenticAMD", "AMD", "Advanced Micro Devices"},
    {"CyrixInstead", "Cyrix", "Cyrix Corporation"}, {"CentaurHauls", "IDT", "IDT / Centaur Technology"},
    {"RiseRiseRise", "Rise", "Rise Technology"},    {"GenuineTMx86", "Transmeta", "Transmeta Corporation"},
    {"NexGenDriven", "NexGen", "NexGen"},           {"UMC UMC UMC ", "UMC", "United Microelectronics Corporation"},
};

// The model names; index 0 "None", 1 "Unknown".
const char* const kModelNames[] = {
    "None",
    "Unknown",
    "386",
    "486",
    // Intel
    "Pentium",
    "Pentium MMX",
    "Pentium Pro",
    "Pentium II",
    "Celeron",
    "Pentium III",
    "Pentium M",
    "Core",
    "Core 2",
    "Intel P6 family",
    "Pentium 4",
    "Intel 486",
    // AMD
    "Am486",
    "K5",
    "K6",
    "K6-2",
    "K6-III",
    "Athlon",
    "Athlon 64",
    "AMD K5 family",
    // Cyrix
    "Cx486",
    "6x86",
    "MediaGX",
    "6x86MX",
    "Cyrix III",
    // IDT
    "WinChip",
    "WinChip 2",
    "WinChip 3",
    "C3",
    // Rise
    "mP6",
    "Rise family 5",
    // Transmeta
    "Crusoe",
    "Efficeon",
    // NexGen
    "Nx586",
    "Nx686",
    // UMC
    "U5D",
    "U5S",
    "UMC 486",
    // other families of known vendors
    "Intel family 7",
    "AMD family 6",
    "Cyrix family 6",
    "IDT family 6",
};
// Find loops to a literal 46, so this stops the build when a name is added or removed without
// changing that bound too.
static_assert(sizeof(kModelNames) / sizeof(kModelNames[0]) == 46, "46 model names");

// Looks a name up by exact text and returns its index. A text that is not in the table gives 1,
// "Unknown", so a misspelt name in ModelIndex shows no error and merely loses the model.
int Find(const char* name) {
    for (int i = 0; i < 46; ++i)
        if (std::strcmp(kModelNames[i], name) == 0) return i;
    return 1;
}

// The name index for a vendor number, family and model.
int ModelIndex(int vendor, int family, int model) {
    // Tested before the vendor, so family 3 gives "386" even when the vendor was not recognised.
    if (family == 3) return Find("386");
    switch (vendor) {
        case 1:  // Intel
            if (family == 4) return Find("Intel 486");
            if (family == 5) return Find(model == 4 || model == 8 ? "Pentium MMX" : "Pentium");
            if (family == 6) {
                // For example, leaf 1 EAX 0x6F6 splits into family 6, model 15 and stepping 6,
                // which ends here at "Core 2".
                switch (model) {
                    case 1:
                        return Find("Pentium Pro");
                    case 3:
                    case 5:
                        return Find("Pentium II");
                    case 6:
                        return Find("Celeron");
                    case 7:
                    case 8:
                    case 10:
                    case 11:
                        return Find("Pentium III");
                    case 9:
                    case 13:
                        return Find("Pentium M");
                    case 14:
                        return Find("Core");
                    case 15:
                        return Find("Core 2");
                    default:
                        return Find("Intel P6 family");
                }
            }
            if (family == 7) return Find("Intel family 7");
            if (family == 15) return Find("Pentium 4");
            return 1;
        case 2:  // AMD
            if (family == 4) return Find("Am486");
            // The tests run upwards and each relies on the ones before it: 0-3 is K5, 4-7 is K6,
            // then 8, then 9 or 13. Models 10, 11, 12, 14 and 15 fall through to the family name.
            if (family == 5) {
                if (model <= 3) return Find("K5");
                if (model <= 7) return Find("K6");
                if (model == 8) return Find("K6-2");
                if (model == 9 || model == 13) return Find("K6-III");
                return Find("AMD K5 family");
            }
            if (family == 6) return Find(model <= 10 ? "Athlon" : "AMD family 6");
            if (family == 15) return Find("Athlon 64");
            return 1;
        case 3:  // Cyrix
            if (family == 4) return Find(model == 4 ? "MediaGX" : "Cx486");
            if (family == 5) return Find(model == 4 ? "MediaGX" : "6x86");
            if (family == 6) return Find(model == 0 ? "6x86MX" : model == 5 ? "Cyrix III" : "Cyrix family 6");
            return 1;
        case 4:  // IDT
            if (family == 5) return Find(model == 4 ? "WinChip" : model == 8 ? "WinChip 2" : "WinChip 3");
            if (family == 6) return Find(model >= 6 ? "C3" : "IDT family 6");
            return 1;
        case 5:  // Rise
            return Find(family == 5 && model == 0 ? "mP6" : family == 5 ? "Rise family 5" : "Unknown");
        case 6:  // Transmeta
            if (family == 5) return Find("Crusoe");
            if (family == 15) return Find("Efficeon");
            return 1;
        case 7:  // NexGen
            return Find(family == 5 ? "Nx586" : family == 6 ? "Nx686" : "Unknown");
        case 8:  // UMC
            if (family == 4) return Find(model == 1 ? "U5D" : model == 2 ? "U5S" : "UMC 486");
            return 1;
        // Reached with vendor number 0, which Identify leaves when no row of kVendors matched; the
        // eight known vendors have their own cases.
        default:
            if (family == 4) return Find("486");
            return 1;
    }
}

// Second-level cache sizes of the descriptors 0x40-0x45.
const int kCacheKb[] = {0, 128, 256, 512, 1024, 2048};

}  // namespace

int CGsCpuInfo::Identify(CGsCpuInfo* info) {
    *info = CGsCpuInfo();
    // On a 386 the alignment-check flag cannot be toggled and nothing is
    // identified; every x86-64 processor can toggle it.
    int r[4];
    __cpuid(r, 0);
    info->highestFunction = static_cast<uint32_t>(r[0]);
    // __cpuid stores EAX, EBX, ECX, EDX in r[0] to r[3], but the vendor text runs EBX, EDX, ECX:
    // "Genu", "ineI", "ntel". Hence the order 1, 3, 2.
    std::memcpy(info->vendor, &r[1], 4);      // EBX
    std::memcpy(info->vendor + 4, &r[3], 4);  // EDX
    std::memcpy(info->vendor + 8, &r[2], 4);  // ECX
    info->vendor[12] = '\0';
    for (int i = 0; i < 8; ++i) {
        if (std::memcmp(info->vendor, kVendors[i].id, 12) == 0) {
            info->vendorKnown = 1;
            info->vendorShortName = kVendors[i].shortName;
            info->vendorCompanyName = kVendors[i].company;
            info->vendorNumber = i + 1;
            break;
        }
    }
    if (info->highestFunction >= 1) {
        __cpuid(r, 1);
        uint32_t eax = static_cast<uint32_t>(r[0]);
        info->features = static_cast<uint32_t>(r[3]);
        info->featuresEcx = static_cast<uint32_t>(r[2]);
        // Each field is four bits wide, so type, family, model and stepping stay within 0-15.
        info->type = (eax >> 12) & 0xF;
        info->family = (eax >> 8) & 0xF;
        info->model = (eax >> 4) & 0xF;
        info->stepping = eax & 0xF;
    }
    // Leaf 7 has sub-leaves, so the sub-leaf 0 is passed explicitly.
    if (info->highestFunction >= 7) {
        __cpuidex(r, 7, 0);
        info->extendedFeatures = static_cast<uint32_t>(r[1]);
    }
    // XGETBV raises an invalid-opcode exception unless OSXSAVE is set, so the flag must be tested
    // first. Without leaf 1 featuresEcx is still 0 and the read is skipped.
    if (info->featuresEcx & kGsCpuOsxsave) info->xcr0 = _xgetbv(0);
    __cpuid(r, 2);
    // The low byte of EDX is taken as the descriptor. 0x43 gives index 3 and so 512 KB; a byte
    // outside 0x40-0x45 is stored as it is and is then not a size.
    int descriptor = static_cast<uint32_t>(r[3]) & 0xFF;
    info->l2CacheKb = descriptor >= 0x40 && descriptor <= 0x45 ? kCacheKb[descriptor - 0x40] : descriptor;
    int index = info->highestFunction >= 1 ? ModelIndex(info->vendorNumber, info->family, info->model) : 1;
    // strncpy writes no terminator when the name fills all 64 bytes, so the next line sets it.
    std::strncpy(info->modelName, kModelNames[index], 64);
    info->modelName[64] = '\0';
    return 1;
}

bool GsProcessorCanAvx2() {
    // The initializer of a local static runs once, even when several threads arrive together;
    // later calls only read the stored result.
    static const bool avx2 = [] {
        CGsCpuInfo cpu;
        CGsCpuInfo::Identify(&cpu);
        return GsCpuCanAvx2(cpu);
    }();
    return avx2;
}
