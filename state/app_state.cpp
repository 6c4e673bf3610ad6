/*
 * Holds the single global AppState, and the one-level replacement record that Undo and Redo of
 * Convert or Clear consult.
 */
#include "state/app_state.h"

#include <utility>

AppState g_app;

void RememberReplacement(Replacement replacement, std::string replacedText)
{
    g_app.replacement = replacement;
    g_app.replacementUndone = false;
    g_app.replacedText = std::move(replacedText);
}

void ForgetReplacement()
{
    RememberReplacement(Replacement::None, std::string());
}
