#include "app/base/app_state.h"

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
