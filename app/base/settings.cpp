#include "app/base/settings.h"

#include <cstring>

namespace {
const char kSyntaxValue[] = "Syntax";

std::string& KeyName()
{
    static std::string name = "Software\\Tessivar";
    return name;
}

// A string value of at most `size - 1` characters; false for any other value or none.
bool ReadStringValue(const char* name, char* text, DWORD size)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyName().c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD length = size - 1;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The data need not end with a NUL; one or more that end it are not part of the text. A NUL
    // inside it is, and makes it no name.
    text[length] = '\0';
    while (length > 0 && text[length - 1] == '\0')
        --length;
    return std::strlen(text) == length;
}
}  // namespace

void UseSettingsKey(const std::string& subKey)
{
    KeyName() = subKey;
}

DwSyntax ReadSyntaxSetting()
{
    // Longer than any name: a longer value does not fit and reads as none.
    char text[8] = {};
    DwSyntax syntax = DwSyntax::Masm;
    if (ReadStringValue(kSyntaxValue, text, sizeof text))
        ParseDwSyntax(text, &syntax);
    return syntax;
}

DWORD WriteSyntaxSetting(DwSyntax syntax)
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, KeyName().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    const char* name = NameOfDwSyntax(syntax);
    status = RegSetValueExA(key, kSyntaxValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                            static_cast<DWORD>(std::strlen(name) + 1));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}
