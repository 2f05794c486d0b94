// Stand-in for the message window CSsMessage and its choice items until the
// message window is built: a window that is never shown, has no text, no
// choices and no history. It answers so that every wait on it ends.
#pragma once

#include <string>

#include "win32/types.h"

class CSsSelectWindow {
public:
    virtual ~CSsSelectWindow() = default;
    void PlayHideEffect(int) {}
};

class CSsMessage {
public:
    virtual ~CSsMessage() = default;
    int Init() { return 1; }
    void Reset() {}

    // The window and its looks (style rows HideWindow and ShowWindow).
    int IsFrameVisible() { return 0; }
    int IsVisible() { return 0; }
    void HideWindow(int) {}
    void ShowWindow(int) {}
    int IsAnimating() { return 0; }
    int HasWaitIcons() { return 0; }
    void HideWaitIcons() {}
    void AnimateWaitIcon() {}
    void HideBacklogLayers(int) {}
    void ResetButton(int) {}
    // Looks of the 26 window buttons: 0 normal, 2 pressed.
    int GetButtonState(int id) const { return id >= 0 && id < 26 ? buttonStates[id] : 0; }
    void SetButtonState(int id, int state)
    {
        if (id >= 0 && id < 26)
            buttonStates[id] = state;
    }
    int buttonStates[26] = {};

    // Text of the current page: 0 finished, 1 typing, 3 page full.
    int GetLayoutState() { return 0; }
    void FinishText() {}
    void StepText(int, int) {}
    void ClearGlyphs() {}
    void NextPage() {}
    int CountTextUnits() { return textUnits; }
    int textUnits = 0;

    // Choices.
    int GetChoiceCount() { return 0; }
    CSsSelectWindow* GetChoice(int) { return nullptr; }
    void HideChoices(int) {}
    void ShowChoices(int) {}
    int ChoicesAnimating() { return 0; }
    void ClearChoices() {}
    void FinishChoiceEffects() {}
    int PrevChoice(POINT*) { return 0; }
    int NextChoice(POINT*) { return 0; }
    int HitTestChoices(POINT) { return -1; }
    int ChooseChoice(int, int, std::string*) { return 0; }

    // History and the backlog view.
    int HasHistory() { return 0; }
    void BacklogOlderPage() {}
    int BacklogNewerPage() { return 1; }  // 1: the newest page is shown
};
