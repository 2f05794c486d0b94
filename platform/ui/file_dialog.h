// The fake's answers for the file dialogs and the folder browser (the
// dialog host's file_dialog.cpp asks them under the fake).
#pragma once

#include <optional>
#include <string>

#include "gsfake/fake_dialogs.h"

namespace gs::ui {

// The path-field dialog (template 0): its field and buttons.
constexpr int kPathField = 100;

// Under the fake: false when the file dialog was not expected (the test
// failed); else the path-field dialog that follows is driven with the
// expected answer (typed, then OK; Cancel when it is refused or none).
bool FakeFileDialog(const std::string& kind, const gsfake::FileDialogRecord& shown);

}  // namespace gs::ui
