// Stand-in for the weather until its particles are built: a start records
// its arguments in the stand-in log and starts nothing, so no weather type
// is stored and an update has no weather to change (it returns 0).
#include "app/startup_standin.h"
#include "app/string_util.h"
#include "layers/layer_manager.h"

int CSsLayerManager::StartWeather(int count, int type, int rangeLow, int rangeHigh, int flags, int variants,
                                  const RECT* area)
{
    const RECT r = area ? *area : RECT{0, 0, 0, 0};
    return gsstandin::Call(GsFormat("CSsLayerManager::StartWeather(%d,%d,%d,%d,%#x,%d,%ld,%ld,%ld,%ld)", count,
                                    type, rangeLow, rangeHigh, flags, variants, long(r.left), long(r.top),
                                    long(r.right), long(r.bottom))
                               .c_str());
}

int CSsLayerManager::UpdateWeather(int run, int mode, int ms)
{
    gsstandin::Call(GsFormat("CSsLayerManager::UpdateWeather(%d,%d,%d)", run, mode, ms).c_str());
    return 0;
}
