/*
 * Maps opcode numbers and mnemonics to rows of one constant array, and works out from a row's
 * signature how many argument blocks an instruction may carry. Lookup by number is a binary
 * search, so a new row must go in at its numeric place, even where that splits a family; lookup by
 * mnemonic scans from the front. Both hand out pointers into the static array, which stay valid
 * for the whole run and must not be freed. The conditional-block test uses its own list of
 * numbers, which has to agree with the rows whose signature starts with B.
 */
#include "script/opcode_table.h"

#include <algorithm>
#include <cstring>

namespace {

using F = SsOpFamily;

// Every opcode of the map, ascending.
const SsOpcodeInfo kOpcodes[] = {
    {9, F::Control, "stop", ""},

    // Command hook table: the executor decodes these integers first.
    {68, F::Hook, "hook68", ""},
    {69, F::Hook, "hook69", ""},
    {70, F::Hook, "hook70", ""},
    {71, F::Hook, "hook71", ""},
    {72, F::Hook, "hook72", ""},
    {73, F::Hook, "hook73", ""},
    {74, F::Hook, "hook74", ""},
    {75, F::Hook, "hook75", ""},
    {76, F::Hook, "hook76", ""},
    {77, F::Hook, "hook77", "i"},
    {78, F::Hook, "hook78", "i"},
    {79, F::Hook, "hook79", "i"},
    {80, F::Hook, "hook80", "i"},
    {81, F::Hook, "hook81", "i"},
    {82, F::Hook, "hook82", "i"},
    {83, F::Hook, "hook83", "i"},
    {84, F::Hook, "hook84", "i"},
    {85, F::Hook, "hook85", "i"},
    {86, F::Hook, "hook86", "i"},
    {87, F::Hook, "beginchipselect", "iiii"},  // two unused, then mode and flag
    {88, F::Hook, "hook88", "ii"},
    {89, F::Hook, "hook89", "ii"},
    {90, F::Hook, "hook90", "ii"},
    {91, F::Hook, "hook91", "ii"},
    {100, F::Hook, "hook100", "iiiii*"},
    {101, F::Hook, "hook101", "iiiii*"},
    {102, F::Hook, "hook102", "iiiii*"},
    {103, F::Hook, "hook103", "iiiii*"},
    {104, F::Hook, "hook104", "iiiii*"},

    // Variables, system values, play state, saves, locks, timers, events.
    {200, F::Variables, "eval", "e"},
    {201, F::Variables, "fill", "iiii"},  // bank flag, first, count, value
    {202, F::Variables, "rand", "iiii"},  // bank flag, index, base, range
    {203, F::Variables, "eval203", "e"},
    {204, F::Variables, "strclear", "iii"},  // bank flag, first, count
    {205, F::Variables, "strfmt", "iisa*"},  // target, full-width, format, values
    {206, F::SystemValues, "sysset", "iiiii"},
    {208, F::SystemValues, "sysget", "ii"},
    {209, F::SystemValues, "fontface", "ii"},  // query, variable
    {210, F::PlayState, "skipmode", "i"},
    {211, F::PlayState, "automode", "i"},
    {212, F::PlayState, "playstate", "i"},
    {213, F::Save, "save", "i"},
    {214, F::Locks, "lock", ""},
    {215, F::Locks, "unlock", ""},
    {216, F::Save, "load", "i"},
    {218, F::Control, "nop", ""},
    {221, F::Control, "quit", ""},
    {222, F::Control, "fullscreen", "i"},
    {223, F::Timers, "wait", "i"},
    {225, F::Timers, "click", ""},
    {227, F::Events, "event", "iiis"},  // kinds, value, limit ms, label
    {228, F::Events, "eventoff", ""},
    {229, F::Timers, "swstart", ""},
    {230, F::Timers, "swwait", "i"},
    {235, F::Control, "pushwait", "i"},

    // Layers and screen.
    {304, F::Layers, "layerpos", "iii"},
    {307, F::Layers, "layersize", "iii"},
    {308, F::Layers, "layersizeanchored", "iiii"},
    {314, F::Layers, "layerrect", "iiiiii"},
    {315, F::Layers, "layerrectwh", "iiiiii"},
    {319, F::Layers, "layerprop", "iii"},
    {323, F::Layers, "movetrack", "iiiiiiiiii"},
    {324, F::Layers, "moveto", "iiiiiiiiiii"},
    {325, F::Layers, "movelayer", "iiii"},
    {326, F::Layers, "resizetrack", "iiiiiiiiiii"},
    {327, F::Layers, "resizeto", "iiiiiiiiiiii"},
    {328, F::Layers, "resizelayer", "iiiii"},
    {329, F::Layers, "pulselayer", "iiiii"},
    {332, F::Layers, "scrolllayer", "iiii"},
    {335, F::Layers, "croplayer", "iiiii"},
    {336, F::Layers, "rotatetrack", "iiiiiiiiii"},
    {337, F::Layers, "rotateto", "iiiiiiiiii"},
    {339, F::Layers, "layeraction", "iiiii*"},
    {340, F::Layers, "transition", "iiii"},
    {341, F::Layers, "op341", "iiii"},
    {342, F::Layers, "trackwait", "ii"},
    {344, F::Layers, "finisheffects", ""},
    {345, F::Layers, "anchorpos", "iiiii"},
    {349, F::Layers, "getlayerprio", "ii"},
    {350, F::Layers, "getlayerx", "ii"},
    {351, F::Layers, "getlayery", "ii"},
    {352, F::Layers, "getlayerw", "ii"},
    {353, F::Layers, "getlayerh", "ii"},
    {359, F::Layers, "getlayervalue", "iii"},
    {360, F::Layers, "scenetransition", "iiii"},
    {361, F::Layers, "freeze", "i"},
    {362, F::Layers, "capturenew", "i"},
    {363, F::Layers, "sceneaction", "ii*"},
    {364, F::Layers, "sceneactionhidden", "iiii"},
    {365, F::Layers, "screenwait", "i"},
    {366, F::Layers, "capturemarked", "i"},
    {367, F::Layers, "endbanktransition", "i"},
    {368, F::Layers, "captureoverlay", "i"},
    {369, F::Layers, "bgclear", "i"},
    {373, F::Layers, "weather", "iiiiiiiiii"},
    {375, F::Layers, "weatherupdate", "ii"},
    {376, F::Layers, "layercolour", "ii"},
    {377, F::Layers, "getlayercolour", "ii"},
    {378, F::Layers, "layerpriority", "ii"},
    {380, F::Layers, "transition380", "iiii"},
    {381, F::Layers, "colourlayer", "iiiiii[i]"},
    {383, F::Layers, "slotload", "isi"},
    {385, F::Layers, "hidefortransition", "i"},
    {386, F::Layers, "hidealllayers", ""},
    {387, F::Layers, "copylayer", "ii"},
    {388, F::Layers, "bgprepare", "s"},
    {389, F::Layers, "bgprepareat", "siiii"},
    {390, F::Layers, "bgtransition", "siiii[ii]"},
    {391, F::Layers, "bgrule", "ssiiii[ii]"},
    {392, F::Layers, "layerimage", "isi"},
    {394, F::Control, "nop394", ""},
    {395, F::Control, "nop395", ""},
    {396, F::Control, "nop396", ""},

    // Characters, animation slots and surface slots.
    {397, F::Characters, "charshow", "isiiii"},
    {401, F::Characters, "charshowwait", "isiiii"},
    {402, F::Characters, "charwait", "i"},
    {403, F::Characters, "charwait403", "i"},
    {404, F::Characters, "charwait404", "i"},
    {405, F::Characters, "charwait405", "i"},
    {410, F::Characters, "charhide", "iiii"},
    {411, F::Characters, "charhidewait", "iiii"},
    {412, F::Characters, "charpriority", "ii"},
    {413, F::Characters, "charreorder", "i"},
    {414, F::Characters, "op414", "iiisii"},
    {415, F::Characters, "animslot", "siii"},
    {416, F::Characters, "animstop", "si"},
    {417, F::Characters, "bgpage", "ii"},
    {418, F::Characters, "charlayer", "iii"},
    {420, F::Characters, "slotblit", "iiiiiiiii"},
    {421, F::Characters, "slottext", "iiiiis"},

    // Message, window and choices.
    {424, F::Message, "msg", "is[s]"},
    {425, F::Message, "msgvoice2", "issiiii"},
    {426, F::Message, "msgfull", "is[s]"},
    {430, F::Window, "pagewait", ""},
    {431, F::Window, "cleartext", ""},
    {432, F::Window, "window", "ii"},
    {434, F::Window, "winstyle", "i"},
    {435, F::Window, "winrestore", "i"},
    {436, F::Window, "face", "s"},
    {437, F::Window, "faceswitch", "i"},
    {440, F::Message, "msgnv", "is"},

    // Control flow.
    {445, F::Control, "jump", "s"},
    {446, F::Control, "fjump", "bs"},
    {447, F::Control, "if", "Bb"},
    {448, F::Control, "elif", "Bb"},
    {449, F::Control, "else", "B"},
    {450, F::Control, "endif", ""},
    {451, F::Control, "move", "s"},
    {452, F::Control, "move2", "s"},
    {454, F::Control, "moveret", ""},
    {455, F::Control, "levelreset", ""},
    {456, F::Control, "newgame", ""},
    {457, F::Control, "dispname", "s"},
    {460, F::Choices, "choiceclear", ""},
    {461, F::Choices, "choice", ""},
    {462, F::Choices, "choiceadd", "ss[i]"},
    {463, F::Control, "gosub", "s"},
    {464, F::Control, "ret", ""},

    // Sound and movie.
    {465, F::Sound, "bgm", "is[iiii][i]"},
    {466, F::Sound, "bgmstop", "i"},
    {467, F::Sound, "bgmfade", "iiiii"},
    {469, F::Sound, "bgmcross", "siiiiiiii"},
    {470, F::Sound, "bgmstopall", "ii"},
    {471, F::Sound, "bgmhalt", "i"},
    {472, F::Control, "nop472", ""},
    {473, F::Sound, "sestream", "is[iiii]"},
    {474, F::Sound, "sestreamstop", "i"},
    {476, F::Sound, "sestreamwait", "i"},
    {477, F::Sound, "sestreamfade", "iiiii"},
    {478, F::Sound, "sestreamplaying", "ii"},
    {479, F::Sound, "se", "is[iiii]"},
    {480, F::Sound, "sestop", "i"},
    {482, F::Sound, "sewait", "i"},
    {483, F::Sound, "sefade", "iiiii"},
    {484, F::Sound, "seplaying", "ii"},
    {485, F::Sound, "voice", "is[iiii]"},
    {486, F::Sound, "voicestop", "i"},
    {488, F::Sound, "voicewait", "i"},
    {489, F::Sound, "voicefade", "iiiii"},
    {490, F::Sound, "voiceplaying", "ii"},
    {491, F::Sound, "seprepare", "isiii"},
    {492, F::Sound, "sestart", "i"},
    {493, F::Sound, "voiceprepare", "isiii"},
    {494, F::Sound, "voicestart", "i"},
    {495, F::Movie, "movie", "si"},
    {496, F::Movie, "moviese", "ssi"},

    // Chips and selection.
    {498, F::Chips, "chipscreen", "ii"},
    {499, F::Chips, "chipscreenend", ""},
    {500, F::Chips, "chipselect", "ii"},
    {501, F::Chips, "chip", "iis"},
    {502, F::Chips, "chiplinkorder", ""},
    {503, F::Chips, "chipcmd", "iii"},
    {504, F::Chips, "chipprop", "iiii"},
    {505, F::Chips, "chiprects", "iiiiiiiii"},
    {509, F::Chips, "chipneighbours", "iiiii"},
    {510, F::Chips, "chipextra", "iiiiiiiiii"},
    {511, F::Chips, "chipextrafade", "iiiii"},
    {512, F::Chips, "chipstateanim", "iiiiiiiiii"},
    {514, F::Chips, "chipshow", "iii"},
    {516, F::Chips, "chipdeleteall", ""},
    {517, F::Chips, "chipcanceldefault", "i"},
    {518, F::Chips, "chipcancellabel", "s"},
    {519, F::Chips, "chiplayer", "iii"},
    {520, F::Chips, "chipquery", "iii"},
    {521, F::Chips, "chippropall", "iii"},
    {522, F::Chips, "chipcmdall", "ii"},
    {523, F::Chips, "chiphoversound", "iis"},
    {524, F::Chips, "chipcaption", "iiiiiiiiiii"},
    {526, F::Chips, "chipcaptionex", "iiiiiiiiiiii"},
    {527, F::Chips, "chiprectsex", "iiiiiiiiiiiii"},
    {528, F::Chips, "chipanimflags", "iiiiii"},
    {529, F::Chips, "chiplink", "iiii"},
    {530, F::Chips, "chipidle", "iiiii"},
    {531, F::Chips, "chipbegin", "ii"},
    {541, F::Chips, "chipselect541", "ii"},
    {542, F::Chips, "chipend", ""},

    // Rectangle tweens, value action, anchored source resize.
    {543, F::Layers, "tweenrect", "iiiiiiiiiii"},
    {544, F::Layers, "tweensrcrect", "iiiiiiiiiii"},
    {545, F::Layers, "valueaction", "iiiiiiii"},
    {546, F::Layers, "srcsizeanchored", "iiii"},

    {547, F::Control, "zufopen", "s"},
    {548, F::Control, "setstate", "ii"},
    {549, F::Control, "getstate", "ii"},
    {554, F::SystemScreens, "sysscreen", "i"},
    {555, F::Control, "glidewait", ""},
    {609, F::Layers, "edgescroll", "iiiiii"},

    // System-screen table (the start handler decodes the arguments).
    {651, F::SystemScreens, "confirmsave", "i"},
    {652, F::SystemScreens, "confirmload", ""},
    {653, F::SystemScreens, "settingspage", ""},
    {654, F::SystemScreens, "savelist", ""},
    {655, F::SystemScreens, "fontlist", ""},
    {656, F::SystemScreens, "applysettings", ""},
    {657, F::SystemScreens, "chipmenu", ""},
    {658, F::SystemScreens, "musicplayer", ""},
    {659, F::SystemScreens, "chipmovewait", ""},
    {660, F::SystemScreens, "chipselectscreen", ""},

    {661, F::Sound, "bgmwait", "i"},
    {662, F::Sound, "voicestream", "is[iiii]"},
    {663, F::Sound, "voicestreamstop", "i"},
    {666, F::Sound, "voicestreamfade", "iiiii"},
    {668, F::Layers, "preparescene", "i"},
    {669, F::Layers, "endbank0", ""},
    {676, F::Layers, "slotcreate", "iii"},
    {677, F::Layers, "slotcapture", "ii"},
    {678, F::Characters, "charshowwait678", "isiiii"},
    {687, F::Layers, "frozenlayer", "iiiiii"},
    {688, F::Layers, "getlayerpos", "iiii"},
    {689, F::Timers, "waitnoskip", "i"},
    {690, F::Timers, "swwait690", "i"},
    {691, F::Layers, "layeranim", "iiiii*"},
};

// Taken from the array itself, so adding or removing a row changes the search range and the
// reported count together.
constexpr size_t kCount = sizeof kOpcodes / sizeof kOpcodes[0];

}  // namespace

// Gives callers the whole array for walking it row by row. The result is the static table itself,
// not a copy, and its rows are in the ascending order that the search below depends on.
const SsOpcodeInfo* SsOpcodeTable(size_t* count) {
    // The count is optional: a caller that passes null still gets the table.
    if (count) *count = kCount;
    return kOpcodes;
}

// Finds a row in logarithmic time. It takes an int, not a WORD, so a negative or oversized number
// is compared as it is and finds nothing instead of being cut down to some valid opcode.
const SsOpcodeInfo* SsFindOpcode(int opcode) {
    const SsOpcodeInfo* end = kOpcodes + kCount;
    // Yields the first row whose opcode is not below the wanted one, which is right only while the
    // rows ascend. A row out of order could hide itself or its neighbours from this search, though
    // the mnemonic scan would still find it.
    const SsOpcodeInfo* it =
        std::lower_bound(kOpcodes, end, opcode, [](const SsOpcodeInfo& e, int op) { return e.opcode < op; });
    // The row found may belong to a higher opcode, so equality has to be checked. Looking for 207
    // stops at the row of 208 and gives null; looking for 700 runs past the last row, 691, and the
    // end test must come first because there is nothing to read there.
    return it != end && it->opcode == opcode ? it : nullptr;
}

// Scans linearly because the rows are ordered by number, not by name. The comparison is exact, so
// "Jump" does not find "jump", and a prefix does not match either.
const SsOpcodeInfo* SsFindMnemonic(const char* mnemonic) {
    if (!mnemonic) return nullptr;
    // The first match wins, so a mnemonic given to two rows would only ever lead to the lower
    // opcode. That is why similar commands carry distinct names, such as "eval" for 200 and
    // "eval203" for 203.
    for (const SsOpcodeInfo& e : kOpcodes)
        if (std::strcmp(e.mnemonic, mnemonic) == 0) return &e;
    return nullptr;
}

// True for if, elif and else, the three rows with a B in their signature. endif (450) closes the
// conditional but has an empty signature and carries no record. A new opcode with a B must be
// added here too, or the two sources disagree about where its arguments start.
int SsOpcodeHasIfBlock(int opcode) { return opcode == 447 || opcode == 448 || opcode == 449; }

// Reads the signature once from left to right, counting required and possible blocks side by side.
// The text must not be null; an empty one gives 0 and 0. For bgm, "is[iiii][i]", the minimum is 2
// and the maximum 2 + 4 + 1 = 7. The result is only a range: 3 lies inside it although the group
// of four is decoded whole or not at all.
void SsSignatureCounts(const char* args, int* minCount, int* maxCount) {
    int lo = 0, hi = 0;
    // One flag is enough for the brackets because groups stand side by side and are not nested; a
    // closing bracket inside another group would end the optional part too early.
    bool optional = false, unlimited = false;
    for (const char* p = args; *p; ++p) {
        char c = *p;
        // Brackets only switch the optional state and are not arguments themselves, so they leave
        // both counts alone.
        if (c == '[') {
            optional = true;
            continue;
        }
        if (c == ']') {
            optional = false;
            continue;
        }
        // The conditional record stands before the argument blocks and is not one of them, so it
        // is not counted: "Bb" gives a minimum and maximum of 1, and "B" alone gives 0 and 0.
        if (c == 'B') continue;
        // Looking one character ahead stays inside the string, because the character after the
        // last one is the terminator.
        if (p[1] == '*') {
            // A starred kind may occur zero times, so it adds nothing to the minimum. In "iiiii*"
            // the star belongs to the fifth i alone, which gives a minimum of 4 and no upper
            // limit.
            unlimited = true;
            // Steps over the star as well; otherwise the next round would count it as an argument
            // of its own.
            ++p;
            continue;
        }
        // Every remaining character stands for one block, whatever its kind. Unknown letters are
        // counted too, since the signature is not validated here.
        ++hi;
        if (!optional) ++lo;
    }
    if (minCount) *minCount = lo;
    // One starred kind overrides the counted maximum with -1, so callers must test for -1 before
    // they compare a block count with it.
    if (maxCount) *maxCount = unlimited ? -1 : hi;
}
