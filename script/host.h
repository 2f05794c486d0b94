// CSsScript: the script host. It owns what a running story needs (variable
// store, script packs, execution contexts, message window, script sound
// records, save bodies, mode stack, lock and delay counters) and advances
// the game by one frame per Tick.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/frame_tick.h"
#include "message/voice_record.h"
#include "script/host_counters.h"
#include "script/host_slots.h"
#include "win32/types.h"

class CSsScriptBin;
class CSsScriptData;
class CGsPackFile;
class CSsMessage;
class CSsMessageFlag;
class CSsScriptSoundCtrl;
class CSsLocalDataBody;
class CGsGlyphFont;
class CGsSurface;
class CSsBaseLayer;
struct SsHookArgs;
struct SsModeCall;

// What a save in flight does once its file was written well.
enum SsSaveFollow : uint32_t {
    kSsFollowPresent = 0x1,  // MarkSlotPresent
    kSsFollowNewest = 0x2,   // the slot becomes the newest slot
    kSsFollowSound = 0x4,    // "SSE001", the quick save's sound
};

struct SsWaitTimer {
    uint32_t start = 0;
    uint32_t duration = 0;
};

// The edge scroll of the background (command 609): limits, position and
// velocities, all 16.16.
struct SsEdgeScroll {
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    int32_t x = 0, y = 0;
    int32_t velocityX = 0, velocityY = 0;
};

// What the settings pages and the font list keep for the whole run: the
// face chosen on the text page and the sound switches as they were when the
// settings page opened.
struct SsScreenState {
    int32_t selectedFont = -1;  // entry of CSsEnumFont; -1 the built-in glyph fonts
    int32_t fontListBuilt = 0;  // 1 once BeginFontList ran: selectedFont then names a choice
    int32_t bgmOn = 1;          // remembered by BeginSettingsPage
    int32_t seOn = 1;
    int32_t voiceOn = 1;
};

constexpr int kSsContexts = 5;
constexpr int kSsScriptPacks = 11;
constexpr int kSsLockCounters = 16;
constexpr int kSsDelayCounters = 3;
constexpr int kSsSaveBodies = 3;
constexpr int kSsScreenParams = 8;

// Skip bits.
constexpr int kSsSkipHeld = 0x01;      // Ctrl or the middle button held
constexpr int kSsSkipMode = 0x02;      // skip mode switched on
constexpr int kSsSkipForced = 0x04;    // numpad 0 held: skips unread text too
constexpr int kSsSkipRead = 0x08;      // automatic skip of read text
constexpr int kSsSkipLatch = 0x10;     // held keys ignored until all released
constexpr int kSsSkipReadStop = 0x20;  // stop request of the read-text skip
constexpr int kSsSkipping = 0x0F;

// Delay counters by use.
constexpr int kSsDelayFontList = 0;
constexpr int kSsDelayBacklog = 1;
constexpr int kSsDelayButtons = 2;

class CSsScript {
public:
    CSsScript();
    virtual ~CSsScript();  // FreeObjects, which saves the system data
    CSsScript(const CSsScript&) = delete;
    CSsScript& operator=(const CSsScript&) = delete;

    // The singleton, created on the first call; Peek does not create it.
    static CSsScript* GetInstance();
    static CSsScript* Peek();
    static void DeleteInstance();

    // --- life cycle (host.cpp) ----------------------------------------------
    // Packs of the program folder, store, system data, message window,
    // contexts; 0 when "Scr.pak" cannot be opened or the message window fails.
    int Init();
    void FreeObjects();
    // A new story, then "SysEntry" in context 0; 1 when it was loaded.
    int Start();
    void ResetPlay(int withSound);
    // One frame: skip keys, the frame record, the current context, the
    // sprite tree, the render. Returns the tick result (never -1 here).
    // While the context runs on past its frame (a long loop without a
    // wait), the sprite tree and the screen keep the last finished frame.
    int Tick();
    // Whether the last tick's context ran on past its frame: the screen's
    // repaint then shows the last finished frame.
    bool RunsOnPastFrame() const { return m_runsOn; }
    // Frees the first lock's body when the main lock is free (each tick).
    void ReleaseFreeLockBody();
    // Called with the host when FreeObjects is about to free a store of its
    // own (before the system data are saved): tools read the variables here.
    typedef void (*FreeObserver)(CSsScript* host);
    static void SetFreeObserver(FreeObserver observer);

    // The frame record the last tick built.
    const SsFrameTick& LastTick() const { return m_lastTick; }
    // The quit's exit save (slot 102): the saves in flight end first, then
    // it is written at once.
    void SaveExitSlot();
    int LoadSystemData();
    int SaveSystemData();
    // With every save the game writes to a file: SysFlag.dat and the read
    // marks written in flight after it, when they changed since their files
    // were read or written, so that a crash keeps what the save kept.
    void StartSaveSystemFiles();

    // Formats a script error, shows it and sets the current context's run
    // flag again (host_error.cpp).
    static void ReportError(CSsScript* host, const char* format, ...);
    // A picture the script names that did not load ("画像ファイル読み込み
    // 失敗 : NAME"), reported once a run for each name; an empty name (no
    // picture asked for) is not reported.
    static void ReportPictureFailure(CSsScript* host, const std::string& name);

    // --- the command hook table's entries (hooks.cpp) --------------------------
    static int HookSkipCommand(CSsScript* host, CSsScriptBin* context, const SsHookArgs& args);
    static int HookSkipCommandZero(CSsScript* host, CSsScriptBin* context, const SsHookArgs& args);
    static int HookBeginChipSelect(CSsScript* host, CSsScriptBin* context, const SsHookArgs& args);
    static int HookChipSelect(CSsScript* host, CSsScriptBin* context, const SsHookArgs& args);
    static int HookNothing(CSsScript* host, CSsScriptBin* context, const SsHookArgs& args);

    // --- services (host_services.cpp) -----------------------------------------
    int GetIntVar(int n, int* out);
    int SetIntVar(int bank, int index, int value);
    int GetStringVar(int n, std::string* out);
    int SetStringVar(int n, const std::string& text);
    int SetStringVarText(int n, const char* text);

    int Lock();
    int Unlock();
    int LockByType(int type);
    int UnlockByType(int type);
    // The lock counter a script lock type addresses (-1 outside 0-4).
    static int CounterOfType(int type);

    int SetPlayState(int value);
    int IsInPlay() const { return inPlay; }
    void SetSkipMode(int bits);
    void SetAutoMode(int value);
    int IsSkipping() const { return (skipBits & kSsSkipping) != 0; }
    // Effects run to their end at once: while skipping, or with screen
    // effects switched off.
    int EffectsAtOnce() const;

    // The menu-bar rule: not while a movie plays, the mode word is 1, the
    // title query is on top, or context 0 runs "Main" or "SysTitle".
    int IsMenuBarUsable();
    void OpenMenuBar();
    void ToggleMenuBar();

    // --- window services ---------------------------------------------------------
    void RequestQuit();  // posts the orderly quit to the main window
    void SetFullScreen(int on);
    int IsCursorGliding();
    int StepCursorGlide();          // 1 while the main window's glide runs
    uint32_t GetPointerPosition();  // client pixels: x low 16 bits, y high 16 bits

    // --- system-script calls and modes (host_system.cpp) ------------------------
    // The system calls by id 0-17 (other ids: 0). Each -> 1 started or acted,
    // 0 refused or failed (a script that cannot be loaded is reported).
    int CallSystem(int id);
    // 1 when the mode screen (2 save, 3 load, 4 settings) may open now.
    int CanCallSystem(int mode);
    int SysSaveMode();
    int SysLoadMode();
    int SysConfigMode();
    int SysConfigTextMode();
    int SysConfigSoundMode();
    int SysConfigScreenMode();
    int SysItemPreview();
    int SysQueryTitle();
    int SysQueryExit();
    int SysQuerySave();
    int SysQueryLoad();
    int SysQueryReturn();
    int SysQueryQSave();
    int SysQueryQLoad();
    int SysQueryQASave();
    // The window's close: 1 when taken (the interface turns it into the exit
    // query), 0 when ignored or when it quits at once.
    int RequestClose();
    // A close request taken becomes the exit query once one may open (1);
    // until then it waits (0). Each frame, also while a script runs on past
    // its frames.
    int TakeCloseRequest();
    // Wait codes 605 (the query's yes) and 606 (a screen or query ends).
    void AnswerQuery();
    void EndSystemScreen();
    // Command 554: types 0-5 -> 1 (also when refused), other types 0.
    int OpenSystemScreen(int type);
    // The screen below a new mode screen stays up on layer 1455.
    void HoldScreenOverlay();
    int SysRetTitle();
    // Command 547: a new story in the named script (at most 259 characters).
    int ZufOpen(const char* name);
    // Command 209: the settings' text font face into per-save string n.
    int GetFontFace(int variable);
    // The frame entry of a system screen (codes 651-660).
    int PollSystemScreen(int code, CSsScriptBin* context, SsFrameTick* tick);
    // The settings in force again (settings screens; context may be null).
    int ApplySettings(CSsScriptBin* context);

    // --- system values (host_values.cpp) ----------------------------------------
    // Command 208: the value of the code into per-save integer n (for codes
    // 38, 39 and 61 the variable's value before the call is the bit number).
    // Unknown codes give 0. -> 1
    int GetSystemValue(int code, int n);
    // Command 206: changes a value or runs an action. -> 1, or 0 for code 73
    // with a range below 1 (or above 10,000), or -1 for code 80 when a quit
    // signal ended the name dialog (the command is then to be run again).
    int SetSystemValue(int code, int a, int b, int c, int d);
    // Set code 73: `draws` distinct values from offset .. offset + n - 1 into
    // per-save integers first, first + 1, ...
    int DrawWithoutRepetition(int first, int draws, int offset, int range);
    // The name dialog; false when a quit signal ended it: the name and the
    // story's string 1 are then as they were before it.
    bool AskPlayerName();
    void OpenHomePage();
    // Per-save string n, or the first of its fallback forms that a graphic
    // pack holds, stored back into n. -> 1 when one was found.
    int FindImageVariant(int n);

    // --- saves (host_save.cpp) ------------------------------------------------------
    // Slots 0-99 the player's, 100 quick save, 101 return point, 102 exit
    // save, 103 chip selection; 111 is body 0 in memory, never a file.
    void SurveySlots();
    // 1 when the slot was written (111: body 0 filled), 0 with the old file kept.
    int SaveSlot(int slot, int withSystem);
    // The same save with its file written in flight: the body (and the
    // thumbnail) is built now, the packing and the write run on the slot
    // writer's worker, and the outcome comes through DeliverSaves: a write
    // that ended well does what `follow` asks (SsSaveFollow bits), a failed
    // one tells the player as SaveSlot does. -> 1 (111: SaveSlot's result).
    int StartSave(int slot, int withSystem, uint32_t follow);
    // The outcomes of the saves in flight that have ended, in the order
    // they were made (`wait`: of every one, waiting for them). Each tick
    // delivers those that ended; the orderly quit waits for all.
    void DeliverSaves(bool wait);
    void MarkSlotPresent(int slot);
    // 1 when the game goes on from the slot (in "SYSLOAD"); 0 after a report
    // when the slot cannot be read or continued, the game left as it was;
    // -1 after a report when the continuation failed after the reset and
    // the game went back to the title ("SysRetTitle").
    int LoadSlot(int slot);
    void BuildSaveBlocks(CSsLocalDataBody* body);
    // Makes the block of the layer state the next save or snapshot writes,
    // its pages taken, once (the main window calls it after the first
    // frames): the first save in play then writes into pages the game holds.
    static void KeepLayerBlockReady();
    uint32_t AddPlayBlocks(CSsLocalDataBody* body);
    uint32_t AddMessageBlock(CSsLocalDataBody* body);
    void MakeThumbnail(CSsLocalDataBody* body, int fresh);
    // Partial snapshots of the system values: script position, sound,
    // layers and message window (RestoreSnapshot2 also the per-save
    // integers), going on in "SYSTEMPLOAD". A restore empties the body's
    // flags; a body without the script position restores nothing (0), one
    // that cannot be continued is reported before anything is reset (0), and
    // a continuation that fails after the reset goes back to the title (-1).
    int TakeSnapshot(CSsLocalDataBody* body);
    int RestoreSnapshot(CSsLocalDataBody* body);
    int RestoreSnapshot2(CSsLocalDataBody* body);

    // --- system screens (host_screens.cpp) -----------------------------------------
    // Start handlers of the system-screen commands (the arguments read) and
    // the frame handlers PollSystemScreen calls while they wait.
    // 651 and 652: system integer 13 = 1 when the save or load may go on,
    // after the query the settings ask for.
    int ConfirmSaveSlot(CSsScriptBin* context, int slot);
    int ConfirmLoad(CSsScriptBin* context);
    int ResumeAfterConfirm(CSsScriptBin* context, SsFrameTick* tick);
    int DrawSaveList(CSsScriptBin* context);
    int BeginChipMenu(CSsScriptBin* context);
    int StepChipMenu(CSsScriptBin* context, SsFrameTick* tick);
    int BeginChipSelect(CSsScriptBin* context);
    int StepChipSelect(CSsScriptBin* context, SsFrameTick* tick);
    int32_t lastHoveredChip = -1;  // the chip menus' last hovered chip (-1 none)
    // The jump of every screen's chip: to the label (a missing one is
    // reported and position 0 used), the run flag set, the locks released
    // when asked.
    void JumpToChipLabel(CSsScriptBin* context, const std::string& label, bool unlock);

    // --- settings pages, font list, music player (host_settings.cpp and others) --
    // 653: the page waits; each frame the hovered chip's action on a confirm.
    int BeginSettingsPage(CSsScriptBin* context);
    int StepSettingsPage(CSsScriptBin* context, SsFrameTick* tick);
    // Chip 0 of the settings pages: the page variables into the settings.
    void StoreSettings();
    // The cancel pressed on a page: 1 when the menu bar is up and takes it
    // (closing with its motion when it was open).
    int MenuBarTakesCancel();
    // 655: the face list built, the stored face selected and previewed.
    int BeginFontList(CSsScriptBin* context);
    // Look -1 per-save integer 60, 1 shadow, 2 outline, else plain; index -1
    // the built-in glyph fonts. -> the message window's SetFontFace result.
    int DrawFontPreview(int look, int index);
    void ClearFontPreview();
    // 658 and 659: the music player and the wait for a chip's move.
    int BeginScreenWait(CSsScriptBin* context);
    int StepMusicPlayer(CSsScriptBin* context, SsFrameTick* tick);
    int WaitChipMove(CSsScriptBin* context, SsFrameTick* tick);
    SsScreenState screenState;

    // --- screen operations (host_screen.cpp) ------------------------------------
    // Capture flags: bit 0 leave the message window hidden, 1 clear its
    // glyphs, 2 keep it in the capture, 3 no capture of the old screen,
    // 26 odd slot and 27 keep the layers (freeze), 28 bank 1, 29 hide all banks.
    int SceneTransition(int captureFlags, int type, int ms, int transitionFlags);
    int PrepareSceneTransition();
    int EndBank0Transition();
    int EndBankTransition(int captureFlags);
    int HideForTransition(int captureFlags);
    int FreezeScreen(int captureFlags);
    int CaptureNewScene(int captureFlags);
    int CaptureScreenTo(CGsSurface* surface, int captureFlags);
    int CaptureOverlay(int captureFlags);
    int CaptureMarkedOverlay(int captureFlags);
    int BlitSlotSurface(int sourceSlot, int destSlot, int x, int y, int w, int h, int sx, int sy, int blitFlags);
    int DrawSlotText(int slot, const char* text, int x, int y, int points, int colour);
    // Glyph-font text with a shadow; lines break at line feeds and after the
    // character that passes bytesPerLine (> 0). 0 once maxLines (> 0) is passed.
    int DrawGlyphText(const char* text, int x, int y, CGsGlyphFont* font, CGsSurface* target, int bytesPerLine,
                      int maxLines, int lineGap);
    int SetEdgeScroll(int rightLimit, int bottomLimit, int leftRange, int topRange);
    int StepEdgeScroll(CSsScriptBin* context, SsFrameTick* tick);

    // --- layer operations (host_layers.cpp) --------------------------------------
    // Layers 0-1455, created on first use; a bad number or a missing layer
    // gives 0. Effects run to their end at once while skipping. Results go
    // to per-save integer variables.
    int MoveLayer(int layer, int x, int y, int ms);
    int ResizeLayer(int layer, int w, int h, int ms, int extraFlags);
    int CropLayer(int layer, int w, int h, int ms, int extraFlags);
    int ScrollLayer(int layer, int x, int y, int ms);
    int PulseLayerSize(int flags, int layer, int w, int h, int word);
    int StartLayerValueAction(const int32_t values[6], int layer, int duration);
    int TweenLayerRect(const RECT& end, const RECT& start, int layer, int ms, int extra);
    int TweenLayerSourceRect(const RECT& end, const RECT& start, int layer, int ms, int extra);
    // The two background pages: layers 0 and 1 on surface slots 0 and 1; the
    // back page is the hidden one (1 while layer 0 is visible, else 0).
    int PrepareBackground(const char* name, int x, int y);
    int PrepareBackgroundAt(const char* name, int x, int y);
    int GetBackgroundPage(int variable, int which);
    int BackPage();
    int SetLayerImage(const char* name, int layer, int anchor);
    int GetAnchorPosition(int anchorFlags, int layer, int asFixed, int variableX, int variableY);
    int GetLayerPosition(int layer, int variableX, int variableY, int variablePriority);
    int GetLayerSize(int layer, int heightFlag, int variable);
    int GetLayerValue(int layer, int code, int variable);

    // --- character and animation slots (host_characters.cpp) ----------------------
    // Character slots 0-7; slot i shows on layers 2i+3 and 2i+4 and
    // cross-fades on layer 1024+2i. ShowCharacter -> 1 when it started an
    // effect (the command then waits on IsCharacterBusy).
    int ShowCharacter(int slot, const char* name, int anchor, int type, int ms, int flags);
    int HideCharacter(int slot, int type, int ms, int flags);
    int IsCharacterBusy(int slot);
    int SetCharacterPriority(int slot, int priority);
    int ReorderCharacters(int pair);
    int StoreCharacterLayer(int frontFlag, int slot, int variable);
    int GetCharacterLayer(int slot, int frontFlag);
    void ClearCharSlot(int slot);  // -1: all eight and the word after them
    void CommitCharSlots();
    SsAnimSlot* FindAnimSlot(const char* text);
    SsAnimSlot* FreeAnimSlot();
    int SetAnimSlot(const char* name, int flags, int period);
    int StopAnimSlot(const char* name);
    int UpdateAnimSlots();
    void StepAnimSlot(SsAnimSlot* slot, CSsBaseLayer* layer);

    // --- interface in the wait loop (host_interface.cpp) ---------------------------
    // Each frame of a wait: the menu bar (1: a click was taken), the message
    // window's buttons (1: the frame is consumed), the arrow keys over the
    // buttons and over the open bar (-> 0).
    int UpdateMenuBar(CSsScriptBin* context);
    int NavigateMenuBar();
    int UpdateMessageButtons(CSsScriptBin* context);
    int NavigateButtons();
    // The backlog view opened (wait code 551 pushed) and left. -> 1
    int EnterBacklog(CSsScriptBin* context);
    int LeaveBacklog(CSsScriptBin* context);
    // The page advance of the message wait. -> 1
    int FinishMessagePage();
    // A backlog entry's voice played again on voice channel 34.
    void ReplayBacklogVoice(const SsVoiceRecord& record);

    // --- sound (host_sound.cpp) ------------------------------------------------
    // Bit n: music channel n plays or its record is named.
    int GetBgmPlayingMask();
    // 1 with the channel of the music that plays (and is not ending), else
    // 0 with channel 0.
    int GetActiveBgmChannel(int* channel);
    int PlayBgmCrossFade(const char* name, int flags, int fadeIn, int fadeOut, int attenuation, int pan, int playMode,
                         int loopStart);
    int StopAllBgm(int fade, int ms);
    int HaltBgmChannels(int flag);
    // The reader advanced past a voiced page: a muted streamed voice resumes,
    // the voice is cut when the settings ask for it.
    int CutVoiceOnAdvance();
    // Voice channels 0-2 other than the kept one: one-shot voices stop.
    int StopOtherVoices(int keptChannel);
    // The interface's effects ("SSE001" ...) on effect channel 31, or another.
    int PlaySystemSe(const char* name);
    int PlaySystemSeOn(const char* name, int channel);

    // --- message services (host_message.cpp) ------------------------------------
    // The read-text skip at the current message, then the confirm that stops it.
    void UpdateAutoSkip();
    // A message without a speaker name clears the face while the face follows
    // the messages.
    void SyncFaceForMessage();
    // The face commands (host_face.cpp).
    void SetFaceVisible(int value);
    int SetFacePicture(const char* name);

    // --- objects ---------------------------------------------------------------
    CSsScriptData* GetData() const { return m_data; }
    CGsPackFile* GetScriptPack(int n) const { return (n >= 0 && n < kSsScriptPacks) ? m_packs[n] : nullptr; }
    CSsScriptBin* GetContext(int n) const { return (n >= 0 && n < kSsContexts) ? m_contexts[n] : nullptr; }
    int GetCurrentContext() const { return m_current; }
    void SetCurrentContext(int n) { m_current = (n >= 0 && n < kSsContexts) ? n : 0; }
    CSsMessage* GetMessage() const { return m_message.get(); }
    // The message window's read marks (none without a window: every message
    // is then unread and nothing is registered or marked).
    CSsMessageFlag* GetReadFlags() const;
    void SetCurrentMessage(int number);
    int IsMessageRead() const;
    CGsGlyphFont* GetGlyphFont() const { return m_glyphFont.get(); }  // "ZIZA3.dat", the screen text
    CSsScriptSoundCtrl* GetSoundCtrl() const { return m_sound.get(); }
    CSsLocalDataBody* GetSaveBody(int n) const { return (n >= 0 && n < kSsSaveBodies) ? m_bodies[n].get() : nullptr; }
    // Objects that a caller owns and lends to the host (tools and tests
    // that drive contexts without Init); the host never deletes them.
    void SetData(CSsScriptData* data) { m_data = data; }
    void SetScriptPack(int n, CGsPackFile* pack) {
        if (n >= 0 && n < kSsScriptPacks) m_packs[n] = pack;
    }
    void SetContext(int n, CSsScriptBin* context) {
        if (n >= 0 && n < kSsContexts) m_contexts[n] = context;
    }

    // The latest script errors reported (newest last), for tests and tools:
    // at most kKeptReports, so a script that errs every frame does not grow
    // the list for the whole play.
    static constexpr size_t kKeptReports = 64;
    const std::vector<std::string>& Reports() const { return m_reports; }
    void ClearReports() { m_reports.clear(); }

    // --- fields that commands, the wait poll and the interface share ------------
    int32_t stateWords[2] = {0, 0};  // word 0 is the mode word
    int32_t scriptPackVersion = 0;
    CSsStackType modeStack;
    CSsLock locks[kSsLockCounters];
    CSsDelayCounter delays[kSsDelayCounters] = {{15, 3, 15, 15}, {15, 3, 15, 15}, {30, 3, 15, 30}};
    int32_t saveTimeValue = 0;
    int32_t movieClick = 0;
    SsWaitTimer stopwatch;     // commands 229, 230, 690
    SsWaitTimer timer;         // commands 223, 689
    uint32_t pageEndTime = 0;  // message page: when it ended (0 = not yet)
    uint32_t autoWait = 0;     // automatic-advance wait in ms
    int32_t pageDone = 0;
    int32_t messageJustStarted = 0;
    int32_t choiceState = 0;
    int32_t voiceChannel = 0;
    int32_t voiceChannel2 = 0;
    int32_t voiceAttenuation = 0;
    int32_t voicePan = 0;
    int32_t twoVoices = 0;
    int32_t voiceGiven = 0;
    int32_t voiceHold = 0;
    int32_t soundWaitChannel = 0;  // the channel a sound wait watches
    int32_t interfaceWord = 0;     // cleared by command 228
    uint32_t frameCounter = 0;
    int32_t tickResult = 0;
    int32_t slotToLoad = 0;
    int32_t newestSlot = -1;
    int32_t inPlay = 0;
    int32_t menuBarByCancel = 0;
    int32_t inputSuspended = 0;
    int32_t skipBits = 0;
    int32_t autoMode = 0;
    int32_t hoveredItem = -1;
    int32_t inputTaken = 0;
    int32_t quickSavePresent = 0;
    int32_t returnPointPresent = 0;
    int32_t exitSavePresent = 0;
    int32_t closeRequest = 0;
    int32_t hoveredButton = -1;
    int32_t pageFlags = 0;
    int32_t hoveredMenuItem = -1;
    int32_t keyPosition = 0;         // keyboard position of the window buttons
    int32_t pointerMovedByKeys = 0;  // the menu-bar keys moved the pointer this frame
    SsVoiceRecord backlogVoice;      // the backlog voice being replayed
    int32_t bgmState = 0;
    SsCharSlot charSlots[kSsCharSlots] = {};
    int32_t charSlotWord = 0;  // cleared with the character slots
    SsAnimSlot animSlots[kSsAnimSlots] = {};
    int32_t pageAnimSlot = -1;
    int32_t faceSync = 0;
    int32_t menuBarUsable = 0;
    int32_t screenParams[kSsScreenParams] = {};
    int32_t quitRequested = 0;  // the script asked for the orderly quit
    SsEdgeScroll edgeScroll;    // command 609
    // Without a main window (a context driven directly) the pointer
    // position the event's idle test reads.
    uint32_t pointer = 0;

private:
    void DescribeSave(CSsLocalDataBody* body, bool withIntegers);
    const CSsLocalDataBody* PrepareSaveBody(int slot, std::unique_ptr<CSsLocalDataBody>* owned);
    void FollowSave(int slot, uint32_t follow, int result);
    void RestoreBlocks(const CSsLocalDataBody& body, int shift, uint32_t wanted);
    int RestoreFrom(CSsLocalDataBody* body, int shift, uint32_t wanted);
    int CheckContinuation(const CSsLocalDataBody& body, int shift, const char* next);
    int ProbeContinuation(const CSsLocalDataBody& body, int shift, const char* next);
    int ContinueAt(const char* next);
    int AbandonLoad();
    // Steps shared by the system calls (host_system.cpp).
    int RunQuery(int code, const char* script, int clearsStale, int saveOrLoad);
    int RunModeScreen(const SsModeCall& call);
    void ReportCallFailure(const char* script);
    void CloseMenuBarAtOnce();
    int LoadSpecialSlot(int slot);
    int EndModeLevel();
    void LeaveToStory();
    void ClearModeLevel();

    std::unique_ptr<CGsGlyphFont> m_glyphFont;
    std::unique_ptr<CSsScriptData> m_ownData;
    CSsScriptData* m_data = nullptr;
    std::unique_ptr<CSsScriptSoundCtrl> m_sound;
    std::unique_ptr<CGsPackFile> m_ownPacks[kSsScriptPacks];
    CGsPackFile* m_packs[kSsScriptPacks] = {};
    std::unique_ptr<CSsLocalDataBody> m_bodies[kSsSaveBodies];
    std::unique_ptr<CSsMessage> m_message;
    std::unique_ptr<CSsScriptBin> m_ownContexts[kSsContexts];
    CSsScriptBin* m_contexts[kSsContexts] = {};
    int m_current = 0;
    SsFrameTick m_lastTick;
    bool m_runsOn = false;          // the last tick's context ran on past its frame
    bool m_systemDataRead = false;  // SysFlag.dat was read (or found missing)
    std::vector<std::string> m_reports;
    std::vector<std::string> m_failedPictures;  // told once a run (ReportPictureFailure)
    // The saves in flight, oldest first: the writer's ticket, the slot and
    // what follows a good write.
    struct PendingSave {
        int ticket;
        int slot;
        uint32_t follow;
    };
    std::vector<PendingSave> m_pendingSaves;
};
