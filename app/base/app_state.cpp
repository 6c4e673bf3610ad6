/*
 * Holds the one AppState and keeps what the last whole-text replacement took away, so Undo can
 * restore it, until the editor records an undo or redo step of its own.
 */
#include "app/base/app_state.h"

#include <richedit.h>

#include <utility>

AppState g_app;

void RememberReplacement(Replacement replacement, std::u16string replacedText)
{
    g_app.replacement = replacement;
    g_app.replacementUndone = false;
    g_app.replacedText = std::move(replacedText);
    g_app.replacedEncoding = g_app.fileEncoding;
}

void ForgetReplacement()
{
    RememberReplacement(Replacement::None, std::u16string());
}

bool ReplacementIsLatestChange()
{
    if (g_app.replacement == Replacement::None)
        return false;
    // A new editor starts with neither undo nor redo, so either one means an edit followed the
    // replacement.
    if (SendMessageA(g_app.editor, EM_CANUNDO, 0, 0) == 0 && SendMessageA(g_app.editor, EM_CANREDO, 0, 0) == 0)
        return true;
    ForgetReplacement();
    return false;
}
