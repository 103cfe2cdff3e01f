#pragma once
// Message boxes with the program's texts exactly, title "Lumeno".
#include <exception>
#include <functional>
#include <string>

namespace lumeno {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons, combinable with |.
constexpr int mbYes = 0x01;
constexpr int mbNo = 0x02;
constexpr int mbOK = 0x04;
constexpr int mbCancel = 0x08;
constexpr int mbYesNo = mbYes | mbNo;
constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr int mbOKCancel = mbOK | mbCancel;
// Added to the buttons: No, not the first button, is the default and has the
// focus, for a question whose Yes cannot be undone.
constexpr int mbDefaultNo = 0x100;

// Results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// Shows a modal box of that kind and returns the button pressed (closing the
// box by Escape or its close button gives mrCancel, or mrNo when there is no
// Cancel button). `buttons` 0 means mbOK.
int MessageDlg(const std::string& text, TMsgDlgType type, int buttons);

// An information box with OK.
void ShowMessage(const std::string& text);

// The error box, with the error sound, for an operation that failed: the
// error's own text, or "The operation failed" when it has none.
void ShowOperationError(const std::exception& error);

// Tests: while a hook is set, MessageDlg and ShowMessage (as mtInformation,
// mbOK) hand their question to it and return its answer; no box is shown.
// An empty function removes the hook.
using TMessageDlgHook = std::function<int(const std::string& text, TMsgDlgType type, int buttons)>;
void SetMessageDlgHook(TMessageDlgHook hook);

}  // namespace lumeno
