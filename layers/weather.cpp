// The weather: a crowd of up to 448 particle layers (320 onwards) showing
// cells of the weather sheet "SYSWEATHER" from surface slot 30, each running
// its own particle track. The manager's weather block keeps the parameters,
// and the saved layer state carries it with the layers.
#include <algorithm>

#include "data/config_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"

namespace {

constexpr int kFirstParticle = 320;
constexpr int kMaxParticles = 448;
constexpr int kSheetSlot = 30;
constexpr uint32_t kSheetLoadFlags = 3;
const char kSheetName[] = "SYSWEATHER";

// Words of the weather block.
enum : int { kType = 0, kFirst = 1, kCount = 2, kLow = 3, kHigh = 4, kFlags = 5, kVariants = 6 };

}  // namespace

int CSsLayerManager::StartWeather(int count, int type, int rangeLow, int rangeHigh, int flags, int variants,
                                  const RECT* area) {
    if (count <= 0) return 0;
    if (count > kMaxParticles) count = kMaxParticles;
    const SsSettings& settings = CSsConfigManager::GetInstance()->GetSettings();
    if (!settings.ScreenEffect || !settings.MotionEffect) return 1;

    // Particles past a smaller new count would fall on out of the weather's
    // reach (an update retunes only the new count): they stop and hide now.
    if (m_weather.Type() != 0) {
        const int before = std::clamp(m_weather.words[kCount], 0, kMaxParticles);
        for (int i = kFirstParticle + count; i < kFirstParticle + before; ++i)
            if (CSsBaseLayer* layer = FindLayer(i)) layer->RetuneParticle(-1, 0, 1);
    }
    m_weather.Clear();
    m_weather.words[kType] = type;
    m_weather.words[kFirst] = kFirstParticle;
    m_weather.words[kCount] = count;
    m_weather.words[kLow] = rangeLow;
    m_weather.words[kHigh] = rangeHigh;
    m_weather.words[kFlags] = flags;
    m_weather.words[kVariants] = variants;

    if (!LoadSlotSurface(kSheetName, kSheetSlot, kSheetLoadFlags)) {
        // No sheet, no weather: a later update must not touch layers 320...
        m_weather.words[kType] = 0;
        return 0;
    }
    for (int i = kFirstParticle; i < kFirstParticle + count; ++i) {
        SetLayerDrawFlags(i, kSsDrawSourceAlpha);
        SetLayerStateFlags(i, kSsLayerStaysShown);
        SetLayerProperty(i, kSsPropSurface, kSheetSlot, 1);
        GetLayer(i)->StartParticle(type, rangeLow, rangeHigh, flags, variants, area, 1);
    }
    return 1;
}

int CSsLayerManager::UpdateWeather(int run, int mode, int ms) {
    if (m_weather.Type() == 0) return 0;
    // A block from a saved game may hold any count.
    int32_t& count = m_weather.words[kCount];
    if (count < 1) count = 1;
    if (count > kMaxParticles) count = kMaxParticles;
    const int finish = (run || !CSsConfigManager::GetInstance()->GetSettings().ScreenEffect) ? 1 : 0;
    for (int i = kFirstParticle; i < kFirstParticle + count; ++i)
        if (CSsBaseLayer* layer = FindLayer(i)) layer->RetuneParticle(mode, ms, finish);
    return 1;
}
