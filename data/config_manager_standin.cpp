/*
 * Keeps one configuration manager for the whole process, made on first request; Init puts the
 * settings back to their defaults, and its calls are passed by name to gsstandin::Call.
 */
#include "data/config_manager_standin.h"

#include "app/startup_standin.h"

namespace {
CSsConfigManager* g_config = nullptr;
}

CSsConfigManager* CSsConfigManager::GetInstance() {
    if (!g_config) g_config = new CSsConfigManager();
    return g_config;
}
void CSsConfigManager::DeleteInstance() {
    if (g_config) gsstandin::Call("CSsConfigManager::~CSsConfigManager");
    delete g_config;
    g_config = nullptr;
}
int CSsConfigManager::Init() {
    m_settings = SsSettings();
    return gsstandin::Call("CSsConfigManager::Init");
}
int CSsConfigManager::SaveSysEnv() { return gsstandin::Call("CSsConfigManager::SaveSysEnv"); }
