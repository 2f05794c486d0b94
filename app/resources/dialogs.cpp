// The dialog templates: the error report (9), the about dialog (113), the
// exit question (117), the two disc prompts (143, 144), the name input (145)
// and the name confirmation (146). Control ids are what the dialog code
// addresses; positions are game-screen pixels in the dialog's client area.
#include "win32/dialog.h"

namespace {

constexpr int B = GS_CONTROL_BUTTON;
constexpr int E = GS_CONTROL_EDIT;
constexpr int S = GS_CONTROL_STATIC;
constexpr int G = GS_CONTROL_GROUP;
constexpr int I = GS_CONTROL_ICON;
constexpr unsigned D = GS_CONTROL_DEFAULT;
constexpr unsigned RO = GS_CONTROL_READONLY;

// Rows give id, kind, flags, left, top, width, height and text. Sizes fit the client area declared
// below: the edit spans 12 + 536 + 12 = 560, and the button ends at 252 + 30 = 282, 12 above the
// bottom at 294.
const GsDialogControl kError[] = {
    {1043, E, GS_CONTROL_MULTILINE | RO | GS_CONTROL_SCROLL, 12, 12, 536, 226, ""},
    {1010, B, D, 230, 252, 100, 30, "OK"},
};

// Plain labels share id -1, so code can't single one out by id; the fields with empty text have
// ids of their own.
const GsDialogControl kAbout[] = {
    {119, I, GS_CONTROL_NOTAB, 16, 16, 48, 48, "119"},
    {1004, S, 0, 80, 16, 384, 72, ""},
    {-1, S, 0, 16, 104, 56, 26, "Build"},
    {1006, E, RO, 80, 104, 384, 26, ""},
    {-1, S, 0, 16, 138, 56, 26, "Scr"},
    {1005, E, RO, 80, 138, 384, 26, ""},
    {-1, S, 0, 16, 172, 56, 26, "Save"},
    {1017, E, RO, 80, 172, 384, 26, ""},
    {1010, B, D, 190, 214, 100, 30, "OK"},
};

// 1010 accepts and 1009 declines, here and in both disc prompts; swapping them would reverse the
// answer.
const GsDialogControl kExit[] = {
    {-1, S, 0, 16, 20, 388, 48, "ゲームを終了します。よろしいですか？"},
    {1010, B, D, 96, 80, 100, 30, "OK"},
    {1009, B, 0, 224, 80, 100, 30, "キャンセル"},
};

const GsDialogControl kDiscToStart[] = {
    {119, I, GS_CONTROL_NOTAB, 16, 16, 48, 48, "119"},
    {-1, S, 0, 80, 16, 384, 72,
     "ゲームを始めるにはゲームディスクが必要です。\nディスクをドライブに入れて「再試行」を押してください。"},
    {1010, B, D, 120, 100, 110, 30, "再試行"},
    {1009, B, 0, 250, 100, 110, 30, "中止"},
};

// Here 1009 goes on without sound, as its text says, while in the start prompt it aborts.
const GsDialogControl kDiscForSound[] = {
    {119, I, GS_CONTROL_NOTAB, 16, 16, 48, 48, "119"},
    {-1, S, 0, 80, 16, 384, 72,
     "音声の再生にはゲームディスクが必要です。\nディスクをドライブに入れて「再試行」を押してください。\n"
     "「音声なし」を押すと音声なしで続けます。"},
    {1010, B, D, 120, 100, 110, 30, "再試行"},
    {1009, B, 0, 250, 100, 110, 30, "音声なし"},
};

// Ids are unique only within one template: 1006 is editable here but read-only in the about
// dialog. The limit of four full-width characters is only label text; no row sets it.
const GsDialogControl kNameInput[] = {
    {-1, G, 0, 12, 8, 396, 104, "名前"},
    {1006, E, 0, 28, 36, 364, 28, ""},
    {-1, S, 0, 28, 74, 364, 26, "全角4文字まで入力できます。"},
    {1008, B, D, 100, 124, 100, 30, "OK"},
    {1016, B, 0, 220, 124, 100, 30, "デフォルト"},
};

// Yes and no reuse 1008 and 1016, the OK and default buttons of the name input.
const GsDialogControl kNameQuery[] = {
    {-1, G, 0, 12, 8, 396, 72, "確認"},
    {1013, S, 0, 28, 36, 364, 30, ""},
    {1008, B, D, 100, 92, 100, 30, "はい"},
    {1016, B, 0, 220, 92, 100, 30, "いいえ"},
};

// N is deduced from the array, so the count follows added or removed rows. Only a reference is
// taken, so the tables need static storage.
template <size_t N>
constexpr GsDialogResource Template(UINT id, const char* caption, int width, int height,
                                    const GsDialogControl (&controls)[N]) {
    return {id, caption, width, height, controls, N};
}

}  // namespace

const GsDialogResource gsDialogResources[] = {
    Template(9, "エラー", 560, 294, kError),
    Template(113, "バージョン情報", 480, 256, kAbout),
    Template(117, "終了の確認", 420, 124, kExit),
    Template(143, "ディスクの挿入", 480, 142, kDiscToStart),
    Template(144, "ディスクの挿入", 480, 142, kDiscForSound),
    Template(145, "名前の入力", 420, 166, kNameInput),
    Template(146, "名前の確認", 420, 134, kNameQuery),
};
// Bytes of the table over bytes of one entry, 7 here; a new template counts itself.
const size_t gsDialogResourceCount = sizeof gsDialogResources / sizeof gsDialogResources[0];
