/*
 * Plays the game's sounds by kind and channel, finding each name in the pack files and opening it
 * on that channel's voice. A public call goes through Ops to one column of member pointers, whose
 * cells are templates on the kind; GetVoice, AttenuationOf and FadeSpanOf then turn kind and
 * channel into the stored state. Gain comes from the kind's volume and the channel's attenuation
 * together, so a change of either recomputes it. Init must run before anything can sound, and
 * ReleaseAll undoes it and hands the kind volumes back to the settings. Prepared sounds and movies
 * have their own entry points outside the table.
 */
#include "sound/sound.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "window/app_frame.h"
#include "base/frame_notes.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "base/lead_byte.h"
#include "data/resource_manager.h"
#include "graphics/d3d9_device.h"
#include "gs/platform_ext.h"
#include "sound/xaudio.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

// Created by the first GetInstance and owned here until DeleteInstance; a GetInstance after that
// makes a new manager, which needs its own Init.
CSsSound* g_instance = nullptr;

// Returns a reference, so what ReleaseAll writes through it lands in the configuration manager's
// own settings.
SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

// The name as the terminal shows it (cp932 text in UTF-8).
std::string Shown(const char* text) {
    std::string shown;
    // Text that does not convert is shown with its raw bytes, so the report is still printed.
    if (!GsCp932ToUtf8(text, &shown)) shown = text;
    return shown;
}

// One stderr line per pack and run: a pack that does not open, told at the
// first request that looks for a sound in it, or one that is missing, at the
// first request of a sound no other pack holds; with that sound's name.
void ReportUnreadPack(const std::string& path, const char* what, const char* sound) {
    // The set is static, so it outlives ReleaseAll and a second Init does not repeat a line.
    // Damaged and missing packs share it: one path gets one line from here, whichever was told
    // first.
    static std::set<std::string> reported;
    if (!reported.insert(path).second) return;
    std::string shown;
    if (!GsEnginePathToLinux(path.c_str(), &shown)) shown = path;
    std::fprintf(stderr, "ziza: the sound pack %s is %s; its sounds are not heard (first asked for: %s)\n",
                 shown.c_str(), what, Shown(sound).c_str());
}

// One stderr line per pack and run: a sound of an open pack that does not
// decode.
void ReportDamagedSound(const std::string& path, const char* sound) {
    // A separate set from the one in ReportUnreadPack. Only the first bad sound of a pack is
    // named; later ones in the same pack stay quiet.
    static std::set<std::string> reported;
    if (!reported.insert(path).second) return;
    std::string shown;
    if (!GsEnginePathToLinux(path.c_str(), &shown)) shown = path;
    std::fprintf(stderr, "ziza: the sound pack %s is damaged; its sound %s is not heard\n", shown.c_str(),
                 Shown(sound).c_str());
}

// A pack that is there but does not open, or is not there, stays closed and
// is passed over at every search, and the game plays without its sounds (a
// game need not have music, effects or voices); what it was is kept for the
// first request of one of its sounds.
std::unique_ptr<CGsPackFile> OpenPack(const char* name, const std::string& folder,
                                      std::map<const CGsPackFile*, std::string>* missing,
                                      std::map<const CGsPackFile*, std::string>* damaged) {
    // The object is returned even when Open fails, because its address is the key under which its
    // path is kept in one of the two maps.
    auto pack = std::make_unique<CGsPackFile>();
    if (pack->Open(name, folder.c_str())) return pack;
    // An existence test (mode 0) picks the map: a file that is there but did not open counts as
    // damaged, otherwise as missing.
    const std::string path = folder + "\\" + name;
    (_access(path.c_str(), 0) == 0 ? damaged : missing)->emplace(pack.get(), path);
    return pack;
}

HWND MainWindowHandle() {
    CGsGameWindow* window = GsMainWindow();
    return window ? window->GetHandle() : nullptr;
}

// Pass count from a loop flag: endless only for exactly 1.
int PassesFor(int loop) { return loop == 1 ? GS_VOICE_ENDLESS : 1; }

}  // namespace

CSsSound* CSsSound::GetInstance() {
    if (!g_instance) g_instance = new CSsSound();
    return g_instance;
}

// Deleting runs ReleaseAll through the destructor, which still writes to the settings. Pointers
// taken from GetInstance or GetVoice are dead afterwards.
void CSsSound::DeleteInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CSsSound::CSsSound() = default;

// Harmless after an explicit ReleaseAll: the movie player is gone by then, so the settings are not
// written a second time.
CSsSound::~CSsSound() { ReleaseAll(); }

void CSsSound::StartAudio() {
    if (m_audioStarted && CGsXAudio::Peek()) return;  // started, or tried, with this engine
    m_audioStarted = true;
    CGsXAudio::GetInstance()->StartEngine();
}

// Returns 1 whether or not the device or any pack opened. The movie player is made last, and its
// presence is what tells ReleaseAll that the volumes were loaded.
int CSsSound::Init() {
    // The device opens, or the game runs silent; a failed start was
    // reported by Start itself.
    StartAudio();
    SsSettings& s = Settings();
    // Slots 1 and 4 are not filled, since VolumeSlot sends kind 1 to slot 2 and kind 4 to slot 3.
    m_kindVolume[SS_SOUND_BGM] = s.BgmVolume;
    m_kindVolume[SS_SOUND_SE] = s.SeVolume;
    m_kindVolume[SS_SOUND_VOICE] = s.VoiceVolume;
    m_kindVolume[SS_SOUND_VOICE_STREAM] = s.SoundKind5Volume;
    // Has to follow StartAudio: without a mastering voice the call returns and the value is not
    // kept.
    SetMasterVolume(s.MasterVolume);
    for (auto& v : m_bgm) v = std::make_unique<CGsXAudioVoiceStreaming>();
    for (auto& v : m_seStream) v = std::make_unique<CGsXAudioVoiceStreaming>();
    for (auto& v : m_se) v = std::make_unique<CGsXAudioVoice>();
    for (auto& v : m_voice) v = std::make_unique<CGsXAudioVoice>();
    for (auto& v : m_voiceStream) v = std::make_unique<CGsXAudioVoiceStreaming>();
    const std::string program = GsProgramFolder();
    // The maps are keyed by pack address, so old entries must go before new packs are made; a new
    // pack at a reused address would otherwise be taken for an unread one.
    m_missingPacks.clear();
    m_damagedPacks.clear();
    auto open = [this](const char* name, const std::string& folder) {
        return OpenPack(name, folder, &m_missingPacks, &m_damagedPacks);
    };
    m_bgmPack = open("Bgm.pak", program);
    m_sePack = open("Se.pak", program);
    std::string voiceFolder = program;
    CSsResourceManager* resources = CSsResourceManager::GetInstance();
    const int type = resources->GetInstallType();
    // Only Voice.pak and VoiceA.pak can come from the data root; every other pack, the numbered
    // voice packs included, is opened from the program folder.
    if (type != SS_INSTALL_FULL && type != 0 && !resources->GetDataRoot().empty())
        voiceFolder = resources->GetDataRoot();
    m_voicePack = open("Voice.pak", voiceFolder);
    m_voiceAPack = open("VoiceA.pak", voiceFolder);
    char name[32];
    for (int i = 0; i < kNumberedPacks; ++i) {
        // Index 0 is SE01 and index 9 is SE10; FindPack relies on this order to let the higher
        // number win.
        std::snprintf(name, sizeof name, "SE%02d.pak", i + 1);
        m_sePacks[i] = open(name, program);
    }
    for (int i = 0; i < kNumberedPacks; ++i) {
        std::snprintf(name, sizeof name, "Voice%02d.pak", i + 1);
        m_voicePacks[i] = open(name, program);
    }
    m_movie = std::make_unique<CGsMoviePlayer>();
    // Must follow the creation of the player, as there is nothing to set the volume on before.
    ApplyMovieVolume();
    return 1;
}

void CSsSound::ReleaseAll() {
    // Read before the player is reset below. It separates a manager that went through Init from
    // one that never did.
    const bool started = m_movie != nullptr;
    // The voices go before the packs they read from.
    for (auto& v : m_bgm) v.reset();
    for (auto& v : m_seStream) v.reset();
    for (auto& v : m_se) v.reset();
    for (auto& v : m_voice) v.reset();
    for (auto& v : m_voiceStream) v.reset();
    // Volumes changed through SetKindVolume live only in m_kindVolume until this point. Without
    // the test, a manager that never ran Init would overwrite the settings with zeros.
    if (started) {
        SsSettings& s = Settings();
        s.BgmVolume = m_kindVolume[SS_SOUND_BGM];
        s.SeVolume = m_kindVolume[SS_SOUND_SE];
        s.VoiceVolume = m_kindVolume[SS_SOUND_VOICE];
        s.SoundKind5Volume = m_kindVolume[SS_SOUND_VOICE_STREAM];
    }
    m_bgmPack.reset();
    m_sePack.reset();
    for (auto& p : m_sePacks) p.reset();
    for (auto& p : m_voicePacks) p.reset();
    m_voicePack.reset();
    m_voiceAPack.reset();
    // The keys point at the packs just destroyed, so the entries must not outlast them.
    m_missingPacks.clear();
    m_damagedPacks.clear();
    m_movie.reset();
    // The audio engine goes last, after every voice.
    CGsXAudio::DeleteInstance();
    // Lets a later Init start the engine again.
    m_audioStarted = false;
}

// --- curves ------------------------------------------------------------------

float CSsSound::VolumeCurve(int volume) {
    // Squared curve over volumes 0 to 10: 5 gives 0.5 and then 0.25, 10 or more gives 1, 0 or less
    // gives 0.
    float x = std::clamp(static_cast<float>(volume) / 10.0f, 0.0f, 1.0f);
    return x * x;
}

// Attenuation runs from 0 (none) to 1024 (silence) and scales linearly on top of the volume curve.
// Volume 5 with attenuation 512 gives 0.25 * 0.5 = 0.125. A negative attenuation does not boost,
// as the factor is held at 1.
float CSsSound::ComputeGain(int volume, int attenuation) {
    return VolumeCurve(volume) * std::clamp(1.0f - static_cast<float>(attenuation) / 1024.0f, 0.0f, 1.0f);
}

int CSsSound::ClampPan(int pan) { return std::clamp(pan, -1024, 1024); }

void CSsSound::SetMasterVolume(int volume) {
    CGsXAudio* audio = CGsXAudio::Peek();
    IXAudio2MasteringVoice* master = audio ? audio->GetMasteringVoice() : nullptr;
    if (!master) return;
    // Not clamped: above 10 the mix saturates.
    const float x = static_cast<float>(volume) / 10.0f;
    // The same square as VolumeCurve but without its limits: 5 gives 0.25, 12 gives 1.44.
    master->SetVolume(x * x);
}

// --- kinds, channels, packs --------------------------------------------------------

int CSsSound::Bound(int kind) {
    // In the order of the kinds: 2, 4, 99, 99, 99 and 4. Kinds 3 and 4 share one set of 99 voices.
    static const int bounds[SS_SOUND_KINDS] = {kBgmChannels,   kStreamChannels, kPlainChannels,
                                               kPlainChannels, kPlainChannels,  kStreamChannels};
    // An unknown kind has 0 channels, so the one test of channel against Bound also rejects bad
    // kinds in GetVoice, AttenuationOf and FadeSpanOf.
    return kind >= 0 && kind < SS_SOUND_KINDS ? bounds[kind] : 0;
}

// The index into m_kindVolume for a kind. It does not check its argument: callers pass a template
// constant or a kind GetVoice has already accepted.
int CSsSound::VolumeSlot(int kind) {
    static const int slots[SS_SOUND_KINDS] = {0, 2, 2, 3, 3, 5};
    return slots[kind];
}

// Also null for a valid channel before Init or after ReleaseAll, when the arrays are empty; the
// operations then return 0.
CGsXAudioVoice* CSsSound::GetVoice(int kind, int channel) {
    if (channel < 0 || channel >= Bound(kind)) return nullptr;
    switch (kind) {
        case SS_SOUND_BGM:
            return m_bgm[channel].get();
        case SS_SOUND_SE_STREAM:
            return m_seStream[channel].get();
        case SS_SOUND_SE:
            return m_se[channel].get();
        case SS_SOUND_VOICE:
        case SS_SOUND_VOICE_ALT:
            return m_voice[channel].get();
        // Only kind 5 gets here, because the bound test has turned away everything outside 0 to 5.
        default:
            return m_voiceStream[channel].get();
    }
}

// Needs no voice, only a valid kind and channel, so an attenuation can be stored while the channel
// has nothing open.
int* CSsSound::AttenuationOf(int kind, int channel) {
    if (channel < 0 || channel >= Bound(kind)) return nullptr;
    switch (kind) {
        case SS_SOUND_BGM:
            return &m_attBgm[channel];
        case SS_SOUND_SE_STREAM:
            return &m_attSeStream[channel];
        case SS_SOUND_SE:
            return &m_attSe[channel];
        case SS_SOUND_VOICE:
        case SS_SOUND_VOICE_ALT:
            return &m_attVoice[channel];
        default:
            return &m_attVoiceStream[channel];
    }
}

CSsSound::FadeSpan* CSsSound::FadeSpanOf(int kind, int channel) {
    // Five rows serve six kinds: 3 and 4 share row 3, as they share voices, and kind 5 takes row
    // 4. Each row is 99 wide, enough for the largest bound.
    static const int rows[SS_SOUND_KINDS] = {0, 1, 2, 3, 3, 4};
    if (channel < 0 || channel >= Bound(kind)) return nullptr;
    return &m_spans[rows[kind]][channel];
}

int CSsSound::GetAttenuation(int kind, int channel) {
    int* a = AttenuationOf(kind, channel);
    // 0 is also a real attenuation, so a caller cannot tell a bad channel from one without
    // attenuation.
    return a ? *a : 0;
}

// Tests a voice name against the player's mask bits, ignoring case. A first letter y uses bit 0 of
// CharVoiceMaskY; x uses a bit of CharVoiceMaskX; a name with any other start, an empty one or
// null is allowed. For x names the third letter picks the bit when the second is a: "xab" tests
// bit 3, "xaz" and "xb" test bit 5.
int CSsSound::IsVoiceAllowed(const char* name) {
    if (!name) return 1;
    const SsSettings& s = Settings();
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7F give
    // where char is signed.
    const int c0 = std::tolower(static_cast<unsigned char>(name[0]));
    if (c0 == 'y') return (s.CharVoiceMaskY & 1) != 0;
    if (c0 != 'x') return 1;
    int bit = 5;
    // Reading name[2] only after name[1] matched keeps short names in bounds: "x" stops here, and
    // "xa" reads its terminator and falls to bit 5.
    if (std::tolower(static_cast<unsigned char>(name[1])) == 'a') {
        switch (std::tolower(static_cast<unsigned char>(name[2]))) {
            case 'a':
                bit = 0;
                break;
            case 'b':
                bit = 3;
                break;
            case 'c':
                bit = 2;
                break;
            case 'd':
                bit = 1;
                break;
            case 'e':
                bit = 4;
                break;
            default:
                bit = 5;
                break;
        }
    }
    return (s.CharVoiceMaskX >> bit) & 1;
}

// Tells whether the settings let a sound of the kind be heard. Voices also pass the name masks,
// and kind 5 needs both the general voice switch and its own.
int CSsSound::SwitchedOn(int kind, const char* name) {
    const SsSettings& s = Settings();
    switch (kind) {
        case SS_SOUND_BGM:
            return s.BgmOn != 0;
        case SS_SOUND_SE_STREAM:
        case SS_SOUND_SE:
            return s.SeOn != 0;
        case SS_SOUND_VOICE:
        case SS_SOUND_VOICE_ALT:
            return s.VoiceOn != 0 && IsVoiceAllowed(name);
        default:
            return s.VoiceOn != 0 && s.SoundKind5On != 0 && IsVoiceAllowed(name);
    }
}

// Finds the pack to read a name from, or null. Numbered packs are searched before the plain ones
// and from 10 down to 1, so a sound in SE05 replaces one of the same name in SE02 or Se.pak.
// Voices follow the same rule with their own packs.
CGsPackFile* CSsSound::FindPack(int kind, const char* name) {
    if (!name || !name[0]) return nullptr;
    auto holds = [name](const std::unique_ptr<CGsPackFile>& p) { return p && p->FindEntry(name); };
    if (kind == SS_SOUND_BGM) return holds(m_bgmPack) ? m_bgmPack.get() : nullptr;
    if (kind == SS_SOUND_SE_STREAM || kind == SS_SOUND_SE) {
        for (int i = kNumberedPacks - 1; i >= 0; --i)
            if (holds(m_sePacks[i])) return m_sePacks[i].get();
        return holds(m_sePack) ? m_sePack.get() : nullptr;
    }
    for (int i = kNumberedPacks - 1; i >= 0; --i)
        if (holds(m_voicePacks[i])) return m_voicePacks[i].get();
    const bool x = name[0] == 'x' || name[0] == 'X';
    // Names with x try Voice.pak first, others VoiceA.pak, and the remaining pack is the fallback.
    // One pack appears twice, which costs a second lookup but cannot change the result.
    const std::unique_ptr<CGsPackFile>* order[3] = {x ? &m_voicePack : &m_voiceAPack, &m_voicePack, &m_voiceAPack};
    for (auto* p : order)
        if (holds(*p)) return p->get();
    return nullptr;
}

// The returned pointer leads into the list's own entry and holds only until the list is cleared.
const std::string* CSsSound::Unread(const std::unique_ptr<CGsPackFile>& pack,
                                    const std::map<const CGsPackFile*, std::string>& list) const {
    auto it = pack ? list.find(pack.get()) : list.end();
    return it == list.end() ? nullptr : &it->second;
}

// Called by OpenOn after its search; name must not be null or empty, since its first letter is
// read. Missing numbered packs are never reported, because a game need not have them.
void CSsSound::TellUnreadPacks(int kind, const char* name, bool found) {
    std::vector<const std::unique_ptr<CGsPackFile>*> searched;
    const std::unique_ptr<CGsPackFile>* own = nullptr;  // the pack of the kind the game may lack
    const bool effects = kind == SS_SOUND_SE_STREAM || kind == SS_SOUND_SE;
    if (kind == SS_SOUND_BGM) {
        own = &m_bgmPack;
        searched.push_back(own);
    } else {
        std::unique_ptr<CGsPackFile>* numbered = effects ? m_sePacks : m_voicePacks;
        for (int i = kNumberedPacks - 1; i >= 0; --i) searched.push_back(&numbered[i]);
        if (effects) {
            own = &m_sePack;
            searched.push_back(own);
        } else {
            searched.push_back(&m_voicePack);
            searched.push_back(&m_voiceAPack);
            // Without either voice pack, the one the name is looked for first.
            const bool x = name[0] == 'x' || name[0] == 'X';
            // With just one of the two voice packs missing, own stays null and no missing line is
            // written.
            if (Unread(m_voicePack, m_missingPacks) && Unread(m_voiceAPack, m_missingPacks))
                own = x ? &m_voicePack : &m_voiceAPack;
        }
    }
    // Damaged packs are told even when the sound was found elsewhere, as long as their path has
    // not been reported yet.
    for (const auto* p : searched)
        if (const std::string* path = Unread(*p, m_damagedPacks)) ReportUnreadPack(*path, "damaged", name);
    if (const std::string* path = !found && own ? Unread(*own, m_missingPacks) : nullptr)
        ReportUnreadPack(*path, "missing", name);
}

// Loads a named sound onto a voice without starting it, for PlayCell and the Prepare methods.
// Returns 1 only when the voice opened it.
int CSsSound::OpenOn(CGsXAudioVoice* voice, int kind, const char* name) {
    CGsPackFile* pack = FindPack(kind, name);
    if (name && name[0]) TellUnreadPacks(kind, name, pack != nullptr);
    if (!pack) {
        // An unknown name closes the voice, so a failed request does not leave the channel's
        // former sound open on it.
        voice->Close();
        return 0;
    }
    if (voice->OpenFromPack(name, pack)) return 1;
    // With a running device, a sound the pack holds but that does not open
    // is damaged data; without one every sound is silent anyway.
    CGsXAudio* audio = CGsXAudio::Peek();
    if (audio && audio->GetEngine()) ReportDamagedSound(pack->GetPath(), name);
    return 0;
}

// Brings a voice's gain in line with the stored volume and attenuation. With no source voice there
// is nothing to set; PlayCell and the Prepare methods set the attenuation again after opening.
void CSsSound::ApplyGain(int kind, int channel) {
    CGsXAudioVoice* voice = GetVoice(kind, channel);
    if (!voice || !voice->GetSourceVoice()) return;
    voice->SetVolume(
        std::clamp(ComputeGain(m_kindVolume[VolumeSlot(kind)], *AttenuationOf(kind, channel)), 0.0f, 1.0f));
}

// --- the cells -------------------------------------------------------------------

template <int K>
int CSsSound::PlayCell(int channel, const char* name, int attenuation, int pan, int loop, int loopStart) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    if (!voice) return 0;
    // A switched-off sound counts as success. It returns before OpenOn, so the voice is left
    // untouched and no pack is searched.
    if (!SwitchedOn(K, name)) return 1;
    // Opening comes before attenuation and pan, since ApplyGain skips a voice that has no source
    // voice.
    if (!OpenOn(voice, K, name)) return 0;
    // Attenuation and pan go first for every kind, so nothing sounds at
    // full level or off-centre before they apply.
    SetAttenuationCell<K>(channel, attenuation);
    SetPanCell<K>(channel, pan);
    voice->SetPasses(PassesFor(loop));
    // Plain voices repeat from their beginning whatever loop start the caller passes; music,
    // effects and streamed voices honour it.
    voice->SetLoopStart(K == SS_SOUND_VOICE || K == SS_SOUND_VOICE_ALT ? 0 : loopStart);
    voice->Play();
    return 1;
}

// The only halt that acts; the other kinds use HaltNone. With music switched off and force 0 it
// reports success without stopping; any other force stops the channel regardless of the switch.
int CSsSound::HaltBgm(int channel, int force) {
    CGsXAudioVoice* voice = GetVoice(SS_SOUND_BGM, channel);
    if (!voice) return 0;
    if (force == 0 && Settings().BgmOn == 0) return 1;
    return voice->Stop();
}

template <int K>
int CSsSound::IsPlayingCell(int channel) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    // The state alone is not enough: once the last queued buffer has been consumed the sound
    // counts as ended, even if the state still says playing.
    return voice && voice->GetState() == GS_VOICE_PLAYING && voice->GetSourceVoice() && voice->GetQueuedBuffers() > 0;
}

template <int K>
int CSsSound::HasLoopedCell(int channel) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    // Only the streaming kinds 0, 1 and 5 report finished passes; for plain effects and voices the
    // answer is 0 even while they loop.
    if (!voice || K == SS_SOUND_SE || K == SS_SOUND_VOICE || K == SS_SOUND_VOICE_ALT) return 0;
    return voice->GetCompletedPasses() > 0;
}

template <int K>
int CSsSound::StopCell(int channel) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    return voice ? voice->Stop() : 0;
}

// Returns 0 on success as well as on a bad channel, so the result carries no information. The
// value is stored as given; ComputeGain limits it when it is used.
template <int K>
int CSsSound::SetAttenuationCell(int channel, int attenuation) {
    int* a = AttenuationOf(K, channel);
    if (!a) return 0;
    *a = attenuation;
    ApplyGain(K, channel);
    return 0;
}

// Turns a kind's volume into a level on the 1024 scale, using the whole-number square root of ten
// times the volume. Music at 10 gives root 10 and level 0; at 5, the root of 50 is 7 and the level
// -3 * 1024 / 10 = -307. Other kinds add 10 first, so an effect volume of 5 gives the root of 150,
// 12, and level 204.
template <int K>
int CSsSound::GetLevelCell() {
    int v = m_kindVolume[VolumeSlot(K)] + (K == SS_SOUND_BGM ? 0 : 10);
    int root = 0;
    while ((root + 1) * (root + 1) <= 10 * v) ++root;
    return (root - 10) * 1024 / 10;
}

template <int K>
int CSsSound::SetPanCell(int channel, int pan) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    if (!voice) return 0;
    // Maps -1024..1024 to -1..1, so 512 becomes 0.5 and 2000 is held at 1. The pan is kept by the
    // voice alone, not in this class.
    voice->SetPan(static_cast<float>(ClampPan(pan)) / 1024.0f);
    return 1;
}

template <int K>
int CSsSound::SetKindVolumeCell(int volume) {
    const int slot = VolumeSlot(K);
    // Must be taken before the slot is overwritten; the running fades below are rescaled from the
    // old curve to the new.
    const float oldCurve = VolumeCurve(m_kindVolume[slot]);
    m_kindVolume[slot] = volume;
    if (slot == SS_SOUND_SE) ApplyMovieVolume();
    auto update = [this, oldCurve, volume](int kind) {
        for (int ch = 0; ch < Bound(kind); ++ch) {
            CGsXAudioVoice* voice = GetVoice(kind, ch);
            // Channels with nothing open need no update: their next sound takes its gain from the
            // stored volume.
            if (!voice || !voice->GetSourceVoice()) continue;
            GsFade fade = voice->GetVolumeFade();
            if (fade.active) {
                // A running fade goes on at the new volume: its gains are
                // recomputed and it ends when it would have.
                const FadeSpan* span = FadeSpanOf(kind, ch);
                // The fade's present level is its curve's value now: its
                // last applied value lags by up to one engine step. The
                // curve started again from there follows the old one.
                const uint32_t now = timeGetTime();
                // Unsigned subtraction stays right when the millisecond clock wraps round to 0
                // during a fade.
                const uint32_t elapsed = now - fade.start;
                // A fade of 1000 ms that has run 400 keeps 600. One that is already due gets 1 ms,
                // so it still reaches its end and its stop, if it has one.
                const uint32_t left = elapsed < fade.duration ? fade.duration - elapsed : 1;
                // Scales the present gain by the ratio of the curves: from volume 10 to 5, a gain
                // of 0.4 becomes 0.4 * 0.25 / 1 = 0.1. An old volume of 0 leaves no gain to scale
                // and would divide by zero, so the fade then begins at its starting attenuation.
                const float from = oldCurve > 0.0f ? fade.ValueAt(now) * VolumeCurve(volume) / oldCurve
                                                   : ComputeGain(volume, span->from);
                voice->StartVolumeFade(fade.flags & GS_FADE_STOP_AT_END, left, from, ComputeGain(volume, span->to),
                                       1.0f);
            } else {
                ApplyGain(kind, ch);
            }
        }
    };
    // Kinds 1 and 2 share this volume but have separate voices, so both sets are walked. For slot
    // 3 one walk is enough, as kind 4 uses the same voices.
    if (slot == SS_SOUND_SE) {
        update(SS_SOUND_SE_STREAM);
        update(SS_SOUND_SE);
    } else {
        update(slot);
    }
    return 1;
}

// Fades between two attenuations, not gains. The target is stored at once, so GetAttenuation
// reports the end value while the fade still runs, and a later ApplyGain uses it. The span is kept
// for SetKindVolumeCell, which needs both ends to recompute a running fade.
template <int K>
int CSsSound::FadeVolumeCell(int channel, int from, int to, int ms, int stopAtEnd) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    if (!voice) return 0;
    *AttenuationOf(K, channel) = to;
    *FadeSpanOf(K, channel) = FadeSpan{from, to};
    const int v = m_kindVolume[VolumeSlot(K)];
    // A negative time becomes 0; cast directly, -1 would turn into a fade of over 49 days.
    voice->StartVolumeFade(stopAtEnd, static_cast<uint32_t>(std::max(ms, 0)), ComputeGain(v, from), ComputeGain(v, to),
                           1.0f);
    return 1;
}

template <int K>
int CSsSound::FadePanCell(int channel, int from, int to, int ms, int stopAtEnd) {
    CGsXAudioVoice* voice = GetVoice(K, channel);
    if (!voice) return 0;
    // The voice holds the pan inside -1..1 itself.
    voice->StartPanFade(static_cast<uint32_t>(std::max(ms, 0)), static_cast<float>(from) / 1024.0f,
                        static_cast<float>(to) / 1024.0f, stopAtEnd);
    return 1;
}

// --- the table -------------------------------------------------------------------

template <int K>
const SsSoundOps CSsSound::kOps = {
    &CSsSound::PlayCell<K>,          K == SS_SOUND_BGM ? &CSsSound::HaltBgm : &CSsSound::HaltNone,
    &CSsSound::IsPlayingCell<K>,     &CSsSound::HasLoopedCell<K>,
    &CSsSound::StopCell<K>,          &CSsSound::SetAttenuationCell<K>,
    &CSsSound::GetLevelCell<K>,      &CSsSound::SetPanCell<K>,
    &CSsSound::SetKindVolumeCell<K>, &CSsSound::GetKindVolumeCell<K>,
    &CSsSound::FadeVolumeCell<K>,    &CSsSound::FadePanCell<K>,
};

// Column 4 holds the cells of column 3; column 1 shares the effect volume.
const SsSoundOps* const CSsSound::SsSoundOpTable[SS_SOUND_KINDS] = {
    &kOps<SS_SOUND_BGM>,   &kOps<SS_SOUND_SE_STREAM>, &kOps<SS_SOUND_SE>,
    &kOps<SS_SOUND_VOICE>, &kOps<SS_SOUND_VOICE>,     &kOps<SS_SOUND_VOICE_STREAM>,
};

// The one range check on the kind for all the calls below; null makes them return 0. For kind 4
// the table holds the column of kind 3, so K is 3 inside those cells.
const SsSoundOps* CSsSound::Ops(int kind) {
    return kind >= 0 && kind < SS_SOUND_KINDS ? SsSoundOpTable[kind] : nullptr;
}

int CSsSound::Play(int kind, int channel, const char* name, int attenuation, int pan, int loop, int loopStart) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->play)(channel, name, attenuation, pan, loop, loopStart) : 0;
}
int CSsSound::Halt(int kind, int channel, int force) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->halt)(channel, force) : 0;
}
int CSsSound::IsPlaying(int kind, int channel) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->isPlaying)(channel) : 0;
}
int CSsSound::HasLooped(int kind, int channel) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->hasLooped)(channel) : 0;
}
int CSsSound::Stop(int kind, int channel) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->stop)(channel) : 0;
}
int CSsSound::SetAttenuation(int kind, int channel, int attenuation) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->setAttenuation)(channel, attenuation) : 0;
}
// An unknown kind gives 0, which is also the level of music at volume 10.
int CSsSound::GetLevel(int kind) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->getLevel)() : 0;
}
int CSsSound::SetPan(int kind, int channel, int pan) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->setPan)(channel, pan) : 0;
}
// Works on the shared slot: setting kind 1 also changes kind 2, and setting kind 4 changes kind 3.
int CSsSound::SetKindVolume(int kind, int volume) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->setKindVolume)(volume) : 0;
}
int CSsSound::GetKindVolume(int kind) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->getKindVolume)() : 0;
}
int CSsSound::FadeVolume(int kind, int channel, int from, int to, int ms, int stopAtEnd) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->fadeVolume)(channel, from, to, ms, stopAtEnd) : 0;
}
// Both ends are on the 1024 scale, as for SetPan.
int CSsSound::FadePan(int kind, int channel, int from, int to, int ms, int stopAtEnd) {
    const SsSoundOps* ops = Ops(kind);
    return ops ? (this->*ops->fadePan)(channel, from, to, ms, stopAtEnd) : 0;
}

// --- prepared sounds -------------------------------------------------------------

int CSsSound::PrepareSe(int channel, const char* name, int attenuation, int pan, int loopStart) {
    CGsXAudioVoice* voice = GetVoice(SS_SOUND_SE, channel);
    // The effect switch is not looked at here, only in StartPreparedSe, so a change of the setting
    // between the two calls counts.
    if (!voice || !OpenOn(voice, SS_SOUND_SE, name)) return 0;
    voice->SetLoopStart(loopStart);
    // Set after OpenOn for the same reason as in PlayCell: the gain needs an open source voice.
    SetAttenuation(SS_SOUND_SE, channel, attenuation);
    SetPan(SS_SOUND_SE, channel, pan);
    return 1;
}

int CSsSound::StartPreparedSe(int channel, int loop) {
    CGsXAudioVoice* voice = GetVoice(SS_SOUND_SE, channel);
    if (!voice) return 0;
    // With effects off this reports success and the prepared sound stays unstarted; otherwise the
    // result is that of the voice's Play.
    if (Settings().SeOn == 0) return 1;
    voice->SetPasses(PassesFor(loop));
    return voice->Play();
}

// Takes pan before attenuation, the reverse of PrepareSe. Both are int, so swapped arguments
// compile without a warning.
int CSsSound::PrepareVoice(int channel, int pan, int attenuation, const char* name) {
    CGsXAudioVoice* voice = GetVoice(SS_SOUND_VOICE, channel);
    if (!voice) return 0;
    if (!IsVoiceAllowed(name)) return 1;
    if (!OpenOn(voice, SS_SOUND_VOICE, name)) return 0;
    SetAttenuation(SS_SOUND_VOICE, channel, attenuation);
    SetPan(SS_SOUND_VOICE, channel, pan);
    return 1;
}

int CSsSound::StartPreparedVoice(int channel, int loop) {
    CGsXAudioVoice* voice = GetVoice(SS_SOUND_VOICE, channel);
    if (!voice) return 0;
    if (Settings().VoiceOn == 0) return 1;
    voice->SetPasses(PassesFor(loop));
    voice->SetLoopStart(0);
    return voice->Play();
}

// --- movies ----------------------------------------------------------------------

// A plain file name: no separator (a 0x5C trail byte of a double-byte
// character is none), no drive colon, no "..".
static bool IsPlainMovieName(const char* name) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (GsIsLeadByte(*p)) {
            if (!p[1]) return false;  // a lead byte without its trail byte
            ++p;
            continue;
        }
        if (*p == '\\' || *p == '/' || *p == ':') return false;
        // Two dots in a row are refused anywhere in the name: "a..b" fails while "a.b.c" passes.
        if (*p == '.' && p[1] == '.') return false;
    }
    return true;
}

int CSsSound::PlayMovie(const char* name) {
    if (!m_movie || !name || !name[0] || !IsPlainMovieName(name)) return 0;
    GsNoteFrameWork("movie", 0);
    const std::string path = GsProgramFolder() + "\\movie\\" + name;
    if (path.size() > 259) return 0;
    // The movie goes where the presenter puts the game's frame (the whole
    // client area before the presenter exists).
    CGsD3D9Device* device = CGsD3D9Device::GetInstance();
    RECT rect = device ? device->GetDestination() : RECT{0, 0, 0, 0};
    // An empty rectangle counts as no placement, and Open then gets null in its place.
    const bool placed = rect.right > rect.left && rect.bottom > rect.top;
    if (m_movie->Open(MainWindowHandle(), path.c_str(), placed ? &rect : nullptr) != 1) return 0;
    // Set again for each opened movie, so an earlier MuteMovie does not carry over to this one.
    ApplyMovieVolume();
    return 1;
}

int CSsSound::StopMovie() {
    if (m_movie) m_movie->Stop();
    return 1;
}

int CSsSound::PollMovie() { return m_movie ? m_movie->Poll() : 0; }

int CSsSound::IsMoviePlaying() { return m_movie ? m_movie->IsPlaying() : 0; }

// Combines master and effect volume into a level where 0 is full and -1024 the bottom for volumes
// 0 to 10. Master 10 and effects 5 give a = 1024, b = 512 and a level of -512.
int CSsSound::ApplyMovieVolume() {
    const SsSettings& s = Settings();
    // In 64 bits, held to 32 at each step: settings outside 0..10 saturate.
    const auto narrow = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    const int64_t a = narrow(int64_t(s.MasterVolume) * 1024 / 10);
    // Both factors fit in 32 bits, so their product cannot overflow the 64-bit arithmetic.
    const int64_t b = narrow(s.SeVolume * a / 10);
    if (m_movie) m_movie->SetVolume(s.BgmOn ? int(narrow(b - 1024)) : -1024);
    return 1;
}

// Goes 1024 below the lowest level ApplyMovieVolume reaches with volumes of 0 to 10, and lasts
// until that method next runs.
int CSsSound::MuteMovie() {
    if (m_movie) m_movie->SetVolume(-2048);
    return 1;
}
